/*
 * Checks a directory handle that works through an open descriptor and does not follow links. The
 * fixture builds a real tree with a file, a folder, a pipe and two links, one of them leading to a
 * folder outside the tree. Tests open the root, then list, stat or open its children by single
 * names; stat_no_follow applies the same rule to the last part of a whole path. The permission
 * tests run their bodies as a plain user, because root passes the mode bits they depend on.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "platform/dir_handle.hpp"
#include "support/plain_user.hpp"
#include "support/temp_dir.hpp"

namespace larkspan::platform {
namespace {

namespace fs = std::filesystem;
using larkspan::testing::TempDir;

// The system lists a folder in no fixed order, so tests look entries up by name. A name listed
// twice would be kept once, with its first metadata.
std::map<std::string, FileStat> by_name(const std::vector<DirEntry>& entries) {
  std::map<std::string, FileStat> out;
  for (const DirEntry& e : entries) out.emplace(e.name, e.stat);
  return out;
}

class DirHandleTest : public ::testing::Test {
 protected:
  // The root ends up with five entries: file.txt, sub, dirlink, filelink and pipe. The tests below
  // count on that number, so an entry added here changes them too.
  void SetUp() override {
    tmp_.write("root/file.txt", "hello");
    tmp_.mkdir("root/sub");
    tmp_.write("root/sub/inner.txt", "x");
    tmp_.mkdir("elsewhere");
    tmp_.write("elsewhere/secret.txt", "secret");
    // The target lies outside the root, so secret.txt can only show up if a link was followed.
    fs::create_directory_symlink(tmp_.path() / "elsewhere", root() / "dirlink");
    fs::create_symlink(root() / "file.txt", root() / "filelink");
    ASSERT_EQ(::mkfifo((root() / "pipe").c_str(), 0600), 0);
  }
  fs::path root() const { return tmp_.path() / "root"; }

  TempDir tmp_;
};

TEST_F(DirHandleTest, ListsEntriesWithTheirOwnMetadata) {
  Result<DirHandle> dir = DirHandle::open(root());
  ASSERT_TRUE(dir.ok()) << dir.error().message();
  Result<std::vector<DirEntry>> listed = dir->list();
  ASSERT_TRUE(listed.ok()) << listed.error().message();
  const auto entries = by_name(*listed);
  // Five means that "." and ".." are left out of the listing.
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries.at("file.txt").type, EntryType::File);
  EXPECT_EQ(entries.at("file.txt").size, 5u);
  EXPECT_TRUE(entries.at("file.txt").mtime_ms.has_value());
  EXPECT_EQ(entries.at("sub").type, EntryType::Directory);
  // Both links report their own type, not the folder or file they lead to, so a caller can tell
  // them apart before going further.
  EXPECT_EQ(entries.at("dirlink").type, EntryType::Symlink);
  EXPECT_EQ(entries.at("filelink").type, EntryType::Symlink);
  EXPECT_EQ(entries.at("pipe").type, EntryType::Other);

  // A second listing on the same handle starts from the beginning again.
  Result<std::vector<DirEntry>> again = dir->list();
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->size(), 5u);
}

TEST_F(DirHandleTest, OpenRefusesLinksAndNonDirectories) {
  struct Case {
    fs::path path;
    std::string message;
  };
  // There are two groups of refusals. Something that exists but is a link or no directory gets one
  // shared text with the path as it was given, trailing slashes included. A path the system cannot
  // resolve keeps the system's own error.
  const Case cases[] = {
      {root() / "dirlink", "目录不可访问或已经变为链接：" + (root() / "dirlink").string()},
      // A trailing "/" or "/." would make the kernel follow the link.
      {root().string() + "/dirlink/", "目录不可访问或已经变为链接：" + root().string() + "/dirlink/"},
      {root().string() + "/dirlink/.", "目录不可访问或已经变为链接：" + root().string() + "/dirlink/."},
      {root().string() + "/dirlink/.//", "目录不可访问或已经变为链接：" + root().string() + "/dirlink/.//"},
      {root() / "file.txt", "目录不可访问或已经变为链接：" + (root() / "file.txt").string()},
      {root() / "pipe", "目录不可访问或已经变为链接：" + (root() / "pipe").string()},
      {root() / "missing", "No such file or directory (os error 2)"},
      {root() / "file.txt" / "below", "Not a directory (os error 20)"},
  };
  for (const Case& c : cases) {
    Result<DirHandle> dir = DirHandle::open(c.path);
    ASSERT_FALSE(dir.ok()) << c.path;
    EXPECT_EQ(dir.error().message(), c.message);
    // The message is complete in itself, with no further error chained behind it.
    EXPECT_EQ(dir.error().cause(), nullptr);
  }
}

TEST_F(DirHandleTest, ChildDirectoryOpenRefusesLinks) {
  Result<DirHandle> dir = DirHandle::open(root());
  ASSERT_TRUE(dir.ok());

  // The caller gives only a name; the refusal joins it to the path of the handle, so the message
  // still shows the full place.
  Result<DirHandle> link = dir->open_dir("dirlink");
  ASSERT_FALSE(link.ok());
  EXPECT_EQ(link.error().message(), "目录不可访问或已经变为链接：" + (root() / "dirlink").string());

  Result<DirHandle> file = dir->open_dir("file.txt");
  ASSERT_FALSE(file.ok());
  EXPECT_EQ(file.error().message(), "目录不可访问或已经变为链接：" + (root() / "file.txt").string());

  Result<DirHandle> sub = dir->open_dir("sub");
  ASSERT_TRUE(sub.ok()) << sub.error().message();
  EXPECT_EQ(sub->path(), root() / "sub");
  Result<std::vector<DirEntry>> inner = sub->list();
  ASSERT_TRUE(inner.ok());
  ASSERT_EQ(inner->size(), 1u);
  EXPECT_EQ((*inner)[0].name, "inner.txt");

  // A child name has to be exactly one real part. ".." would leave the directory, and in
  // "sub/inner.txt" a no-follow open would guard only the last part, so a link in place of sub
  // would be followed.
  for (const char* bad : {"", ".", "..", "sub/inner.txt"}) {
    EXPECT_FALSE(dir->open_dir(bad).ok()) << bad;
    EXPECT_FALSE(dir->open_file(bad).ok()) << bad;
    EXPECT_FALSE(dir->stat(bad).ok()) << bad;
  }
}

// The descriptor stays tied to the directory it was opened on, not to its name. After the swap the
// handle still lists inner.txt from the moved folder.
TEST_F(DirHandleTest, SwappedDirectoryDoesNotRedirectAnOpenWalk) {
  Result<DirHandle> sub = DirHandle::open(root() / "sub");
  ASSERT_TRUE(sub.ok());
  // The directory is moved away and a link to another tree takes its name.
  fs::rename(root() / "sub", root() / "moved");
  fs::create_directory_symlink(tmp_.path() / "elsewhere", root() / "sub");

  Result<std::vector<DirEntry>> listed = sub->list();
  ASSERT_TRUE(listed.ok());
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].name, "inner.txt");
  // secret.txt exists in the link's target alone, so finding it would mean that the lookup went
  // through the path again.
  EXPECT_FALSE(sub->stat("secret.txt").ok());
  // Opening by the old path again meets the link and is refused.
  EXPECT_FALSE(DirHandle::open(root() / "sub").ok());
}

TEST_F(DirHandleTest, FileOpenTakesOnlyRegularFilesAndNeverBlocksOnAFifo) {
  Result<DirHandle> dir = DirHandle::open(root());
  ASSERT_TRUE(dir.ok());

  Result<UniqueFd> file = dir->open_file("file.txt");
  ASSERT_TRUE(file.ok()) << file.error().message();
  char buffer[8] = {};
  EXPECT_EQ(::read(file->get(), buffer, sizeof buffer), 5);

  // Without O_NONBLOCK this open would wait for a writer forever.
  Result<UniqueFd> pipe = dir->open_file("pipe");
  ASSERT_FALSE(pipe.ok());
  // The pipe can be opened without waiting, so it is the check of the file type that turns it
  // down.
  EXPECT_EQ(pipe.error().message(), "不是普通文件或目录");

  // The link leads to a regular file and is refused all the same: what counts is the entry itself.
  Result<UniqueFd> link = dir->open_file("filelink");
  ASSERT_FALSE(link.ok());
  EXPECT_EQ(link.error().message(), "默认不跟随符号链接或重解析点：" + (root() / "filelink").string());

  Result<UniqueFd> sub = dir->open_file("sub");
  ASSERT_FALSE(sub.ok());
  // A directory keeps the system's own error instead of the text for pipes.
  EXPECT_EQ(sub.error().message(), "Is a directory (os error 21)");

  Result<UniqueFd> missing = dir->open_file("missing");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message(), "No such file or directory (os error 2)");
}

// The metadata comes with the descriptor: it describes the file that was opened, also once another
// file has taken its name, and the open refuses what the plain open refuses, with the same texts.
TEST_F(DirHandleTest, FileOpenWithStatDescribesTheOpenedFile) {
  Result<DirHandle> dir = DirHandle::open(root());
  ASSERT_TRUE(dir.ok());

  Result<OpenedFile> opened = dir->open_file_with_stat("file.txt");
  ASSERT_TRUE(opened.ok()) << opened.error().message();
  struct stat st {};
  // Read straight from the descriptor before the swap, as an independent source for the inode and
  // device expected below.
  ASSERT_EQ(::fstat(opened->fd.get(), &st), 0);
  // The new file has 13 bytes and the opened one 5. After the rename the name leads to the new
  // file, so a size of 5 shows that the metadata was not looked up by name.
  tmp_.write("root/replacement.txt", "a longer text");
  fs::rename(root() / "replacement.txt", root() / "file.txt");
  EXPECT_EQ(opened->stat.type, EntryType::File);
  EXPECT_EQ(opened->stat.size, 5u);
  EXPECT_EQ(opened->stat.ino, static_cast<uint64_t>(st.st_ino));
  EXPECT_EQ(opened->stat.dev, static_cast<uint64_t>(st.st_dev));
  char buffer[16] = {};
  // The buffer would hold all 13 bytes of the replacement, so reading 5 proves that the descriptor
  // still belongs to the first file.
  EXPECT_EQ(::pread(opened->fd.get(), buffer, sizeof buffer, 0), 5);

  // Both ways of opening run on the same names, covering wrong types, a missing entry and names
  // that are not a single part, so their refusals cannot drift apart.
  for (const char* name : {"pipe", "filelink", "sub", "missing", "..", "a/b"}) {
    Result<UniqueFd> plain = dir->open_file(name);
    Result<OpenedFile> with_stat = dir->open_file_with_stat(name);
    ASSERT_FALSE(plain.ok()) << name;
    ASSERT_FALSE(with_stat.ok()) << name;
    EXPECT_EQ(with_stat.error().message(), plain.error().message()) << name;
  }
}

TEST_F(DirHandleTest, StatReadsLinksThemselvesAndDropsTimesBefore1970) {
  Result<DirHandle> dir = DirHandle::open(root());
  ASSERT_TRUE(dir.ok());

  Result<FileStat> link = dir->stat("dirlink");
  ASSERT_TRUE(link.ok());
  EXPECT_EQ(link->type, EntryType::Symlink);

  // UTIME_OMIT leaves the access time alone. The modification time is set to 1000 seconds before
  // 1970 and has to come back as absent, not as a negative number.
  const struct timespec before_1970[2] = {{0, UTIME_OMIT}, {-1000, 0}};
  ASSERT_EQ(::utimensat(dir->fd(), "file.txt", before_1970, AT_SYMLINK_NOFOLLOW), 0);
  Result<FileStat> old = dir->stat("file.txt");
  ASSERT_TRUE(old.ok());
  EXPECT_EQ(old->mtime_ms, std::nullopt);

  // One second and 500,000,000 nanoseconds make 1000 + 500 = 1500 milliseconds, so the part below
  // a second is kept.
  const struct timespec exact[2] = {{0, UTIME_OMIT}, {1, 500000000}};
  ASSERT_EQ(::utimensat(dir->fd(), "file.txt", exact, AT_SYMLINK_NOFOLLOW), 0);
  Result<FileStat> recent = dir->stat("file.txt");
  ASSERT_TRUE(recent.ok());
  EXPECT_EQ(recent->mtime_ms, std::optional<int64_t>(1500));

  Result<FileStat> self = dir->stat_self();
  ASSERT_TRUE(self.ok());
  EXPECT_EQ(self->type, EntryType::Directory);
  struct stat st {};
  // The plain stat follows links, which makes no difference here because the root is a real
  // folder; it gives the identity the handle must report.
  ASSERT_EQ(::stat(root().c_str(), &st), 0);
  EXPECT_EQ(self->ino, static_cast<uint64_t>(st.st_ino));
  EXPECT_EQ(self->dev, static_cast<uint64_t>(st.st_dev));
}

TEST_F(DirHandleTest, PathStatNeverFollowsTheLastLink) {
  struct Case {
    std::string path;
    std::optional<EntryType> type;  // absent: fails with `error`
    std::string error;
  };
  const std::string r = root().string();
  // Slashes and dots at the end do not make a link be followed, yet "/file.txt/" still fails,
  // because a trailing slash asks for a directory. The last path holds a zero byte after
  // "/file.txt"; as a C string it would end there and describe the wrong file, so it is refused as
  // invalid.
  const Case cases[] = {
      {r + "/dirlink", EntryType::Symlink, ""},
      {r + "/dirlink/", EntryType::Symlink, ""},
      {r + "/dirlink/./", EntryType::Symlink, ""},
      {r + "/filelink/.", EntryType::Symlink, ""},
      {r + "/sub/.", EntryType::Directory, ""},
      {r + "/file.txt", EntryType::File, ""},
      {r + "/pipe", EntryType::Other, ""},
      {r + "/file.txt/", std::nullopt, "Not a directory (os error 20)"},
      {r + "/missing", std::nullopt, "No such file or directory (os error 2)"},
      {r + std::string("/file.txt\0/x", 12), std::nullopt, "Invalid argument (os error 22)"},
  };
  for (const Case& c : cases) {
    Result<FileStat> stat = stat_no_follow(c.path);
    if (c.type) {
      ASSERT_TRUE(stat.ok()) << c.path << ": " << stat.error().message();
      EXPECT_EQ(stat->type, *c.type) << c.path;
    } else {
      ASSERT_FALSE(stat.ok()) << c.path;
      EXPECT_EQ(stat.error().message(), c.error) << c.path;
    }
  }
}

// A folder that can be passed through but not listed (search permission only) hides nothing below
// it from the no-follow stat and the checked open; only listing it is refused.
TEST_F(DirHandleTest, FolderThatCanOnlyBePassedThrough) {
  const fs::path pass = tmp_.mkdir("pass");
  tmp_.write("pass/inner/f", "x");
  // Mode 0100 leaves the owner the right to pass through and nothing else. It is set after the
  // files are written, since nothing could be created in the folder afterwards.
  ASSERT_EQ(::chmod(pass.c_str(), 0100), 0);
  // A failed ASSERT inside the lambda leaves only the lambda, so the test still goes on to check
  // the returned flag.
  bool ran = testing::run_as_plain_user([&] {
    Result<FileStat> inner = stat_no_follow(pass / "inner");
    ASSERT_TRUE(inner.ok()) << inner.error().message();
    EXPECT_EQ(inner->type, EntryType::Directory);
    Result<DirHandle> dir = DirHandle::open(pass / "inner");
    ASSERT_TRUE(dir.ok()) << dir.error().message();
    Result<std::vector<DirEntry>> listed = dir->list();
    ASSERT_TRUE(listed.ok()) << listed.error().message();
    EXPECT_EQ(listed->size(), 1u);
    // The refusal already comes from the open, because the handle needs the right to read the
    // folder it will list.
    Result<DirHandle> refused = DirHandle::open(pass);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message(), "Permission denied (os error 13)");
  });
  ASSERT_TRUE(ran);
}

// The handle opened for the checks is the one listed: losing the read permission after the open
// does not stop the listing.
TEST_F(DirHandleTest, ListingUsesTheDescriptorOpenedOnce) {
  bool ran = testing::run_as_plain_user([&] {
    Result<DirHandle> dir = DirHandle::open(root());
    ASSERT_TRUE(dir.ok()) << dir.error().message();
    // Taking away the read right does not touch a descriptor that is already open. The search
    // right stays, as reading the metadata of entries by name needs it.
    ASSERT_EQ(::chmod(root().c_str(), 0100), 0);
    // The result is kept and checked only after the mode is restored: a failed ASSERT returns at
    // once and would leave the folder unreadable.
    Result<std::vector<DirEntry>> listed = dir->list();
    ::chmod(root().c_str(), 0700);
    ASSERT_TRUE(listed.ok()) << listed.error().message();
    EXPECT_EQ(listed->size(), 5u);
  });
  ASSERT_TRUE(ran);
}

}  // namespace
}  // namespace larkspan::platform
