/*
 * Checks folder listing against real temporary folders, and the name helpers against plain values.
 * A listing returns sorted entries and appends a text to the caller's issue list for what it
 * leaves out, so the tests compare both outputs. Links, mount points and unreadable folders are
 * the cases that produce issues. The extension and JSON filter tests need no files, since they
 * work on names alone.
 */
#include "scanner/list_dir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "paths/paths.hpp"
#include "support/temp_dir.hpp"

namespace larkspan::scanner {
namespace {

using larkspan::testing::TempDir;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Drops the parent folders but keeps the order, so the matchers can check sorting by name.
std::vector<std::string> names(const std::vector<std::filesystem::path>& paths) {
  std::vector<std::string> out;
  for (const auto& p : paths) out.push_back(p.filename().string());
  return out;
}

// Comparison goes by code value, not by number or locale: "10" precedes "9" because '1' is below
// '9', and the accented name comes last because its first byte, 0xC3, is above 'z'. Folders are
// sorted in among the files.
TEST(ListDir, SortsByCodePointsUpperCaseFirst) {
  TempDir dir;
  for (const char* name : {"alpha", "Beta", "beta", "Zeta", "\xC3\xA9t\xC3\xA9", "10", "9"}) dir.write(name, "x");
  dir.mkdir("Alpha");
  std::vector<std::string> issues;
  const std::vector<std::filesystem::path> listed = list_dir(dir.path(), issues);
  EXPECT_THAT(names(listed), ElementsAre("10", "9", "Alpha", "Beta", "Zeta", "alpha", "beta", "\xC3\xA9t\xC3\xA9"));
  EXPECT_THAT(issues, IsEmpty());
  EXPECT_EQ(listed.front(), dir.path() / "10");
}

TEST(ListDir, SkipsLinksWithAnIssueAndKeepsOtherEntriesWithoutBlocking) {
  TempDir dir;
  dir.mkdir("target");
  dir.write("file.jar", "x");
  std::filesystem::create_directory_symlink(dir.path() / "target", dir.path() / "link");
  std::filesystem::create_symlink(dir.path() / "missing", dir.path() / "dangling");
  // Opening a pipe for reading waits for a writer, so a listing that opened its entries would hang
  // here.
  ASSERT_EQ(::mkfifo((dir.path() / "pipe").c_str(), 0600), 0);

  std::vector<std::string> issues;
  Listing listing = list_entries(dir.path(), issues);
  ASSERT_TRUE(listing.readable);
  std::vector<std::string> kept;
  for (const ListedEntry& e : listing.entries) kept.push_back(e.name);
  EXPECT_THAT(kept, ElementsAre("file.jar", "pipe", "target"));
  EXPECT_EQ(listing.entries[1].stat.type, platform::EntryType::Other);
  // Issues follow name order too: `dangling` comes first although `link` was created first.
  EXPECT_THAT(issues, ElementsAre("跳过链接 / 重解析点：" + paths::display_text(dir.path() / "dangling"),
                                  "跳过链接 / 重解析点：" + paths::display_text(dir.path() / "link")));
}

TEST(ListDir, UnreadableFolderGivesOneIssueAndNothing) {
  TempDir dir;
  std::vector<std::string> issues;
  const std::filesystem::path missing = dir.path() / "missing";
  Listing listing = list_entries(missing, issues);
  EXPECT_FALSE(listing.readable);
  EXPECT_THAT(listing.entries, IsEmpty());
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_TRUE(issues[0].starts_with("目录不可访问 " + paths::display_text(missing) + "：")) << issues[0];
  // Error 2 is ENOENT, the system's code for a path that does not exist.
  EXPECT_NE(issues[0].find("(os error 2)"), std::string::npos) << issues[0];

  // A file is not a folder to list.
  issues.clear();
  EXPECT_THAT(list_dir(dir.write("plain", "x"), issues), IsEmpty());
  EXPECT_EQ(issues.size(), 1u);
}

// A mount point inside a listed folder leads onto another file system: it is skipped like a link.
TEST(ListDir, SkipsMountPoints) {
  struct stat root {
  }, proc{};
  // The device number tells a mount from an ordinary folder. Where /proc is missing, is a link or
  // shares the root's device, the listing has nothing to skip and the test proves nothing.
  if (::stat("/", &root) != 0 || ::lstat("/proc", &proc) != 0 || !S_ISDIR(proc.st_mode) || root.st_dev == proc.st_dev) {
    GTEST_SKIP() << "/proc is not a separate mount here";
  }
  std::vector<std::string> issues;
  const std::vector<std::filesystem::path> listed = list_dir("/", issues);
  EXPECT_EQ(std::find(listed.begin(), listed.end(), std::filesystem::path("/proc")), listed.end());
  EXPECT_NE(std::find(issues.begin(), issues.end(), "跳过链接 / 重解析点：/proc"), issues.end());
}

// The extension is what follows the last dot, with its case kept. A single leading dot starts a
// hidden name, so ".json" has none, while "..json" has "json". A trailing dot gives an empty
// extension, which differs from having none.
TEST(NameExtension, Table) {
  struct Case {
    const char* name;
    std::optional<std::string_view> extension;
  };
  const Case cases[] = {
      {"pack.zip", "zip"},    {"pack.ZIP", "ZIP"},
      {"a.b.json", "json"},   {".json", std::nullopt},
      {"..", std::nullopt},   {"noext", std::nullopt},
      {"..json", "json"},     {"trailing.", ""},
      {".hidden.jar", "jar"}, {"old.jar.DISABLED", "DISABLED"},
  };
  for (const Case& c : cases) EXPECT_EQ(name_extension(c.name), c.extension) << c.name;
}

// The filter keeps the input order and compares case exactly, so "JSON" and "Json" are dropped.
// ".json" is dropped as well, because it has no extension.
TEST(JsonFiles, KeepsExactLowerCaseJsonExtensionOnly) {
  const std::filesystem::path v = "/v/1.20.1";
  const std::vector<std::filesystem::path> entries = {v / "1.20.1.json", v / "1.20.1.JSON", v / ".json",
                                                      v / "extra.json",  v / "notes.txt",   v / "a.Json"};
  EXPECT_THAT(json_files(entries), ElementsAre(v / "1.20.1.json", v / "extra.json"));
}

}  // namespace
}  // namespace larkspan::scanner
