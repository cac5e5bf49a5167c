#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>

#include "platform/dir_handle.hpp"
#include "platform/fileops_commit.hpp"
#include "platform/fileops_mounts.hpp"
#include "platform/fileops_publish.hpp"
#include "platform/unique_fd.hpp"
#include "support/fuse_disk.hpp"
#include "support/temp_dir.hpp"

namespace larkspan::platform {
namespace {

namespace fs = std::filesystem;
using testing::FuseDisk;
using testing::read_file;

void write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(RemoteFileSystemTest, FuseOnABlockDeviceIsALocalDisk) {
  struct Case {
    int64_t type;
    dev_t dev;
    bool remote;
  };
  const Case cases[] = {
      {0x65735546, makedev(7, 0), false},   // fuseblk on a loop device (ntfs-3g, exfat-fuse)
      {0x65735546, makedev(8, 17), false},  // fuseblk on a disk partition
      {0x65735546, makedev(0, 52), true},   // FUSE without a device (sshfs and the like)
      {0x6969, makedev(0, 60), true},       // NFS
      {0xFF534D42, makedev(0, 61), true},   // CIFS
      {0xEF53, makedev(8, 1), false},       // ext4
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_remote_file_system(c.type, c.dev), c.remote) << std::hex << c.type << " " << major(c.dev);
  }
}

class FuseDiskCommitTest : public ::testing::TestWithParam<FuseDisk::Kind> {};

// A file system without a rename that refuses to replace still never loses or replaces an entry:
// renames to free names happen, renames onto any taken name (a file, an empty folder, a dangling link
// where the disk has links) change nothing, and a folder moved into itself leaves nothing behind.
TEST_P(FuseDiskCommitTest, RenamesNeverReplaceWithoutTheKernelsNoReplaceRename) {
  FuseDisk disk(GetParam());
  if (!disk.unavailable().empty()) GTEST_SKIP() << disk.unavailable();
  const fs::path top = disk.top();

  // The disk is fuseblk, a local disk, and really lacks the no-replace rename.
  struct statfs sfs {};
  ASSERT_EQ(::statfs(top.c_str(), &sfs), 0);
  struct stat st {};
  ASSERT_EQ(::stat(top.c_str(), &st), 0);
  EXPECT_FALSE(is_remote_file_system(static_cast<int64_t>(sfs.f_type), st.st_dev));
  {
    UniqueFd probe(::open(top.c_str(), O_PATH | O_CLOEXEC));
    Result<bool> local = is_local_fixed(probe.get(), st.st_dev);
    ASSERT_TRUE(local) << local.error().chain();
    EXPECT_TRUE(*local);
  }
  write(top / "probe", "p");
  ASSERT_NE(::renameat2(AT_FDCWD, (top / "probe").c_str(), AT_FDCWD, (top / "probe2").c_str(), RENAME_NOREPLACE), 0);
  ASSERT_EQ(errno, EINVAL);

  write(top / "a/file.dat", "file bytes");
  write(top / "a/World/level.dat", "level");
  write(top / "a/World/region/r.0.0.mca", std::string(5000, 'r'));
  write(top / "b/taken.dat", "taken");
  fs::create_directories(top / "b/EmptyTaken");
  write(top / "b/FullTaken/keep", "keep");
  const bool has_links = GetParam() == FuseDisk::Kind::Ntfs;
  if (has_links) fs::create_symlink(top / "nowhere", top / "b/dangling");

  // Onto taken names: false, both sides as they were.
  struct Taken {
    const char* from;
    const char* to;
  };
  std::vector<Taken> taken = {{"a/file.dat", "b/taken.dat"},
                              {"a/file.dat", "b/EmptyTaken"},
                              {"a/World", "b/EmptyTaken"},
                              {"a/World", "b/FullTaken"},
                              {"a/World", "b/taken.dat"}};
  if (has_links) {
    taken.push_back({"a/file.dat", "b/dangling"});
    taken.push_back({"a/World", "b/dangling"});
  }
  for (const Taken& t : taken) {
    Result<bool> renamed = rename_no_replace(top / t.from, top / t.to);
    ASSERT_TRUE(renamed) << t.from << " -> " << t.to << ": " << renamed.error().chain();
    EXPECT_FALSE(*renamed) << t.from << " -> " << t.to;
  }
  EXPECT_EQ(read_file(top / "a/file.dat"), "file bytes");
  EXPECT_EQ(read_file(top / "a/World/level.dat"), "level");
  EXPECT_EQ(read_file(top / "b/taken.dat"), "taken");
  EXPECT_TRUE(fs::is_empty(top / "b/EmptyTaken"));
  EXPECT_EQ(read_file(top / "b/FullTaken/keep"), "keep");
  if (has_links) EXPECT_TRUE(fs::is_symlink(fs::symlink_status(top / "b/dangling")));

  // A folder into itself is refused and leaves no placeholder.
  Result<bool> into_itself = rename_no_replace(top / "a/World", top / "a/World/region/World");
  EXPECT_FALSE(into_itself);
  EXPECT_FALSE(fs::exists(fs::symlink_status(top / "a/World/region/World")));

  // To free names: done, the bytes whole, the old names gone.
  Result<bool> file = rename_no_replace(top / "a/file.dat", top / "b/file.dat");
  ASSERT_TRUE(file) << file.error().chain();
  EXPECT_TRUE(*file);
  Result<bool> folder = rename_no_replace(top / "a/World", top / "b/World");
  ASSERT_TRUE(folder) << folder.error().chain();
  EXPECT_TRUE(*folder);
  EXPECT_EQ(read_file(top / "b/file.dat"), "file bytes");
  EXPECT_EQ(read_file(top / "b/World/level.dat"), "level");
  EXPECT_EQ(read_file(top / "b/World/region/r.0.0.mca"), std::string(5000, 'r'));
  EXPECT_FALSE(fs::exists(top / "a/file.dat"));
  EXPECT_FALSE(fs::exists(top / "a/World"));
  EXPECT_EQ(std::distance(fs::directory_iterator(top / "a"), fs::directory_iterator()), 0);

  // A file written under a temporary name gets its final name the same way.
  Result<DirHandle> dir = DirHandle::open(top / "b");
  ASSERT_TRUE(dir) << dir.error().chain();
  for (const std::string name : {"fresh.txt", "taken.dat"}) {
    Result<PendingFile> pending = PendingFile::create(*dir, 0600);
    ASSERT_TRUE(pending) << pending.error().chain();
    ASSERT_TRUE(pending->write_all("new bytes"));
    Result<bool> published = pending->publish(name);
    ASSERT_TRUE(published) << name << ": " << published.error().chain();
    EXPECT_EQ(*published, name == "fresh.txt") << name;
  }
  EXPECT_EQ(read_file(top / "b/fresh.txt"), "new bytes");
  EXPECT_EQ(read_file(top / "b/taken.dat"), "taken");
}

INSTANTIATE_TEST_SUITE_P(Disks, FuseDiskCommitTest, ::testing::Values(FuseDisk::Kind::Ntfs, FuseDisk::Kind::Exfat),
                         [](const ::testing::TestParamInfo<FuseDisk::Kind>& info) {
                           return info.param == FuseDisk::Kind::Ntfs ? std::string("Ntfs") : std::string("Exfat");
                         });

}  // namespace
}  // namespace larkspan::platform
