/*
 * Exercises the platform helpers that classify a file system or a device, find the top of a mount
 * and build the text of a trash information file. The type check and the text functions get
 * literal values, and the removable check gets a small device tree built in a temporary folder.
 * The mount lookup runs against the real machine, so its result is checked by properties and not
 * against a fixed path. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>

#include "platform/fileops_mounts.hpp"
#include "platform/fileops_trash.hpp"
#include "support/temp_dir.hpp"

namespace larkspan::platform {
namespace {

namespace fs = std::filesystem;

TEST(TrashStorageTest, NetworkAndUserSpaceFileSystemsAreRecognised) {
  struct Case {
    int64_t type;
    bool remote;
  };
  // 0xFF534D42 is an unsigned literal and stays positive as int64_t, while the SMB2 value has its
  // upper half set and turns negative. The cast is needed because braces reject a constant that
  // does not fit.
  const Case cases[] = {
      {0x6969, true},                                    // NFS
      {0xFF534D42, true},                                // CIFS
      {static_cast<int64_t>(0xFFFFFFFFFE534D42), true},  // SMB2 as a sign-extended f_type
      {0x65735546, true},                                // FUSE
      {0x01021997, true},                                // 9P
      {0x00C36400, true},                                // Ceph
      {0xEF53, false},                                   // ext4
      {0x01021994, false},                               // tmpfs
      {0x9123683E, false},                               // btrfs
      {0x58465342, false},                               // XFS
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_network_or_fuse_type(c.type), c.remote) << std::hex << c.type;
  }
}

TEST(TrashStorageTest, RemovableDevicesFromTheDeviceTree) {
  testing::TempDir temp;
  // A removable disk 8:0 with partition 8:1, a fixed disk 259:0 with partition 259:1.
  temp.write("devices/sda/removable", "1\n");
  // The partition folder gets no removable file of its own, so the answer for 8:1 has to come from
  // the disk folder above it.
  temp.write("devices/sda/sda1/partition", "1\n");
  temp.write("devices/nvme0n1/removable", "0\n");
  temp.write("devices/nvme0n1/nvme0n1p1/partition", "1\n");
  const fs::path block = temp.mkdir("dev/block");
  // Relative link targets resolve from dev/block, so ../../devices/sda is devices/sda in the
  // temporary folder. The link names are major:minor.
  fs::create_directory_symlink("../../devices/sda", block / "8:0");
  fs::create_directory_symlink("../../devices/sda/sda1", block / "8:1");
  fs::create_directory_symlink("../../devices/nvme0n1", block / "259:0");
  fs::create_directory_symlink("../../devices/nvme0n1/nvme0n1p1", block / "259:1");

  EXPECT_TRUE(is_removable_device(makedev(8, 0), block));
  EXPECT_TRUE(is_removable_device(makedev(8, 1), block));
  EXPECT_FALSE(is_removable_device(makedev(259, 0), block));
  EXPECT_FALSE(is_removable_device(makedev(259, 1), block));
  EXPECT_FALSE(is_removable_device(makedev(0, 42), block));  // no entry: tmpfs, overlay...
}

TEST(TrashStorageTest, MountTopOfATemporaryFolderHoldsIt) {
  testing::TempDir temp;
  const fs::path dir = fs::canonical(temp.mkdir("a/b"));
  Result<fs::path> top = mount_top(dir);
  ASSERT_TRUE(top) << top.error().chain();
  struct stat inner {};
  struct stat outer {};
  ASSERT_EQ(::stat(dir.c_str(), &inner), 0);
  ASSERT_EQ(::stat(top->c_str(), &outer), 0);
  EXPECT_EQ(inner.st_dev, outer.st_dev);
  // The root already ends in a slash, and adding another would give "//", which no canonical path
  // starts with. For other mounts the slash keeps /mnt/a from matching /mnt/ab.
  const std::string prefix = top->native() == "/" ? "/" : top->native() + "/";
  EXPECT_EQ(dir.native().rfind(prefix, 0), 0u);
}

TEST(TrashStorageTest, InformationFileText) {
  EXPECT_EQ(percent_encode_path("/home/u/.minecraft/saves/New World"), "/home/u/.minecraft/saves/New%20World");
  EXPECT_EQ(percent_encode_path("a-b_c.d~e/100%"), "a-b_c.d~e/100%25");
  // One character, three UTF-8 bytes, each encoded on its own.
  EXPECT_EQ(percent_encode_path("世"), "%E4%B8%96");
  EXPECT_EQ(percent_encode_path(std::string("bad\xff\n#?", 7)), "bad%FF%0A%23%3F");
  EXPECT_EQ(trash_info_text("saves/W", "2024-03-05T07:08:09"),
            "[Trash Info]\nPath=saves/W\nDeletionDate=2024-03-05T07:08:09\n");
}

}  // namespace
}  // namespace larkspan::platform
