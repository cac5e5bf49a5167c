/*
 * Checks the path guard, which refuses links, ".." and relative paths and otherwise returns the
 * canonical path, and open_dir_checked, which opens a directory without passing through a final
 * link. The fixture builds a small tree with a folder, a file and three kinds of link, and the
 * expected messages are put together from its base path. Further tests change permissions and run
 * the guard as a plain user, or compare answers for paths that only the final resolution can
 * settle.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "paths/paths.hpp"
#include "support/plain_user.hpp"
#include "support/temp_dir.hpp"

namespace larkspan::paths {
namespace {

namespace fs = std::filesystem;
using larkspan::testing::TempDir;

class LinkGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // If the temporary folder itself lay below a link, the guard would refuse that link first and
    // none of the expected paths would match.
    if (fs::canonical(tmp_.path()) != tmp_.path()) GTEST_SKIP() << "temporary folder lies below a link";
    tmp_.mkdir("x/real/y");
    tmp_.write("x/real/file.txt", "data");
    fs::create_directory_symlink(base() / "real", base() / "link");
    fs::create_symlink(base() / "real" / "file.txt", base() / "filelink");
    // The target does not exist; the guard must still report a link, not a missing file, so it has
    // to look at the link itself.
    fs::create_symlink(base() / "nowhere", base() / "dangling");
  }
  fs::path base() const { return tmp_.path() / "x"; }
  std::string base_text() const { return base().string(); }

  TempDir tmp_;
};

TEST_F(LinkGuardTest, ReturnsTheCanonicalPath) {
  Result<fs::path> plain = guard_no_links(base() / "real" / "y");
  ASSERT_TRUE(plain.ok()) << plain.error().chain();
  EXPECT_EQ(*plain, base() / "real" / "y");

  // Empty components and "." are dropped by the check and by the resolution.
  Result<fs::path> untidy = guard_no_links(fs::path(base_text() + "//./real/y/"));
  ASSERT_TRUE(untidy.ok()) << untidy.error().chain();
  EXPECT_EQ(*untidy, base() / "real" / "y");

  // The root has no components to check and resolves to itself.
  Result<fs::path> root = guard_no_links("/");
  ASSERT_TRUE(root.ok());
  EXPECT_EQ(*root, fs::path("/"));
}

TEST_F(LinkGuardTest, RefusalsInOrderNearestTheRootFirst) {
  struct Case {
    std::string path;
    std::string chain;  // message with causes
  };
  const std::string b = base_text();
  // Components are judged from the root downwards and the first problem wins, so "missing/../y"
  // reports the missing folder, not the "..". Link and access errors name the path up to the
  // failing component, while the ".." error names the whole path. A byte that is not UTF-8 shows
  // as U+FFFD (EF BF BD) in the text. The explicit lengths 13 and 38 keep the embedded null byte,
  // at which a plain literal would end.
  const Case cases[] = {
      {"", "请选择绝对路径："},
      {"relative/dir", "请选择绝对路径：relative/dir"},
      {"./x", "请选择绝对路径：./x"},
      {b + "/real/../real/y", "路径不能含有 ..：" + b + "/real/../real/y"},
      // The link comes before the "..", so the link is what is reported.
      {b + "/link/../real", "默认不跟随符号链接或重解析点：" + b + "/link"},
      {b + "/link/y", "默认不跟随符号链接或重解析点：" + b + "/link"},
      {b + "/link", "默认不跟随符号链接或重解析点：" + b + "/link"},
      {b + "/filelink", "默认不跟随符号链接或重解析点：" + b + "/filelink"},
      {b + "/dangling", "默认不跟随符号链接或重解析点：" + b + "/dangling"},
      {b + "/missing/../y", "路径不可访问：" + b + "/missing: No such file or directory (os error 2)"},
      {b + "/missing/y", "路径不可访问：" + b + "/missing: No such file or directory (os error 2)"},
      {b + "/real/file.txt/y", "路径不可访问：" + b + "/real/file.txt/y: Not a directory (os error 20)"},
      {b + "/\xFF/y", "路径不可访问：" + b + "/\xEF\xBF\xBD: No such file or directory (os error 2)"},
      {b + std::string("/real\0/../etc", 13),
       "路径不可访问：" + b + std::string("/real\0: Invalid argument (os error 22)", 38)},
  };
  for (const Case& c : cases) {
    Result<fs::path> guarded = guard_no_links(fs::path(c.path));
    ASSERT_FALSE(guarded.ok()) << c.path;
    EXPECT_EQ(guarded.error().chain(), c.chain);
  }
}

TEST_F(LinkGuardTest, UnsearchableDirectoryStopsTheCheckWithTheSystemError) {
  const fs::path locked = tmp_.mkdir("x/locked");
  // The inner folder has to exist before chmod, because a folder without search permission cannot
  // be entered to create it.
  tmp_.mkdir("x/locked/inner");
  ASSERT_EQ(::chmod(locked.c_str(), 0600), 0);  // readable, not searchable
  // Starts as a success, so the check below passes only if the guard stored an error. The call
  // runs as a plain user because root bypasses the permission bits.
  Result<fs::path> guarded = fs::path();
  ASSERT_TRUE(testing::run_as_plain_user([&] { guarded = guard_no_links(locked / "inner"); }));
  ::chmod(locked.c_str(), 0700);
  ASSERT_FALSE(guarded.ok());
  EXPECT_EQ(guarded.error().chain(),
            "路径不可访问：" + (locked / "inner").string() + ": Permission denied (os error 13)");
}

// Only search permission is needed on the way: a folder that can be passed through but not listed
// passes the guard like any other.
TEST_F(LinkGuardTest, FolderThatCanOnlyBePassedThroughPasses) {
  const fs::path pass = tmp_.mkdir("x/pass");
  tmp_.mkdir("x/pass/inner");
  // Only the owner's search bit is set: names inside can be looked up, but opening the folder for
  // reading fails.
  ASSERT_EQ(::chmod(pass.c_str(), 0100), 0);
  Result<fs::path> guarded = fs::path();
  Result<fs::path> walked = fs::path();
  ASSERT_TRUE(testing::run_as_plain_user([&] {
    guarded = guard_no_links(pass / "inner");
    // The component walk is called directly as well, so both ways of checking are held to the same
    // result.
    walked = guard_no_links_by_walk(pass / "inner");
  }));
  ASSERT_TRUE(guarded.ok()) << guarded.error().chain();
  EXPECT_EQ(*guarded, pass / "inner");
  ASSERT_TRUE(walked.ok()) << walked.error().chain();
  EXPECT_EQ(*walked, pass / "inner");
}

// The quick kernel check and the component walk must give the same answers: results that only the walk
// or the final resolution can decide (a file used as a directory, untidy separators, names that are
// not UTF-8) come out as before.
TEST_F(LinkGuardTest, SameAnswersWhereverTheCheckIsDecided) {
  const std::string b = base_text();
  // The raw byte must come back unchanged in the resolved path; replacement is only for error
  // texts.
  tmp_.mkdir(std::string("x/real/\xFF"));
  struct Case {
    std::string path;
    std::string resolved;  // empty when the guard fails
    std::string chain;
  };
  // With "file.txt/" no component is a link or missing, so the check passes and the resolution
  // fails, which gives the other message and the path as written. In "y/link/.." the link name
  // does not exist below y, so the missing entry is reported before the "..".
  const Case cases[] = {
      {b + "/real/y/.", b + "/real/y", ""},
      {"/" + b + "///real/./y//", b + "/real/y", ""},
      {b + "/real/\xFF", b + "/real/\xFF", ""},
      {b + "/real/file.txt", b + "/real/file.txt", ""},
      {b + "/real/file.txt/", "", "无法解析路径：" + b + "/real/file.txt/: Not a directory (os error 20)"},
      {b + "/real/file.txt/.", "", "无法解析路径：" + b + "/real/file.txt/.: Not a directory (os error 20)"},
      {b + "/real/y/missing", "", "路径不可访问：" + b + "/real/y/missing: No such file or directory (os error 2)"},
      {b + "/real/y/link/..", "", "路径不可访问：" + b + "/real/y/link: No such file or directory (os error 2)"},
  };
  for (const Case& c : cases) {
    Result<fs::path> guarded = guard_no_links(fs::path(c.path));
    if (c.resolved.empty()) {
      ASSERT_FALSE(guarded.ok()) << c.path;
      EXPECT_EQ(guarded.error().chain(), c.chain) << c.path;
    } else {
      ASSERT_TRUE(guarded.ok()) << c.path << ": " << guarded.error().chain();
      // Compares the raw strings, because fs::path equality ignores doubled separators and would
      // accept an untidy result.
      EXPECT_EQ(guarded->native(), c.resolved) << c.path;
    }
  }
}

TEST_F(LinkGuardTest, CheckedDirectoryOpen) {
  Result<platform::DirHandle> dir = open_dir_checked(base() / "real");
  ASSERT_TRUE(dir.ok()) << dir.error().message();
  // Listing shows that the handle can really be read, not merely that the open succeeded.
  EXPECT_TRUE(dir->list().ok());

  // Also with a trailing "/" or "/.", which would make the kernel follow the link.
  for (const std::string ending : {"", "/", "/.", "/./"}) {
    Result<platform::DirHandle> link = open_dir_checked(base_text() + "/link" + ending);
    ASSERT_FALSE(link.ok()) << ending;
    // The message repeats the path with its ending, as the caller gave it.
    EXPECT_EQ(link.error().chain(), "目录不可访问或已经变为链接：" + base_text() + "/link" + ending);
  }

  Result<platform::DirHandle> file = open_dir_checked(base() / "real" / "file.txt");
  ASSERT_FALSE(file.ok());
  // A regular file gets the same message as a link, since both mean that the path is no plain
  // directory.
  EXPECT_EQ(file.error().chain(), "目录不可访问或已经变为链接：" + base_text() + "/real/file.txt");

  Result<platform::DirHandle> missing = open_dir_checked(base() / "missing");
  ASSERT_FALSE(missing.ok());
  // A missing folder is told apart from a replaced one: it gives the bare system error without a
  // path.
  EXPECT_EQ(missing.error().chain(), "No such file or directory (os error 2)");

  // Cut off at the null byte, the name would be "/real", an existing folder, and the open would
  // wrongly succeed. The length 6 keeps that byte in the string.
  EXPECT_FALSE(open_dir_checked(fs::path(base_text() + std::string("/real\0", 6))).ok());
}

}  // namespace
}  // namespace larkspan::paths
