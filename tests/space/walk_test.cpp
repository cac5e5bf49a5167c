/*
 * Runs walk_root over real directory trees and checks which events arrive, in what order, and how
 * the walk ends. Most tests build a tree in a TempDir, let a Recorder turn each event into a line
 * of text and compare the lines, while the depth and cancel tests also look at events directly.
 * The root has id 0, directories are numbered as they are entered, and files and skipped entries
 * name the directory holding them by that id. Expected lines can therefore depend on listing order
 * once a directory has several entries.
 */
#include "space/walk.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/plain_user.hpp"
#include "support/temp_dir.hpp"

namespace larkspan::space {
namespace {

namespace fs = std::filesystem;

// Each event as a line: kind, then its fields, paths relative to `base`.
struct Recorder {
  // lexically_relative compares path text alone, so this must be spelled the way the events spell
  // their paths; the tests pass the canonical temp path.
  fs::path base;
  std::vector<std::string> lines;
  // The return value goes back to the walk; false for a DirEntered event refuses that directory.
  std::function<bool(const WalkEvent&)> answer = [](const WalkEvent&) { return true; };

  // The line is stored before the answer is asked for, so a refused directory still shows up in
  // `lines`.
  bool operator()(const WalkEvent& e) {
    auto rel = [&] { return fs::path(e.path).lexically_relative(base).string(); };
    switch (e.kind) {
      case WalkEventKind::RootEntered: lines.push_back("root " + rel()); break;
      case WalkEventKind::DirEntered:
        lines.push_back("dir " + std::to_string(*e.parent) + " " + rel() + " " + std::to_string(e.id));
        break;
      case WalkEventKind::File:
        lines.push_back("file " + std::to_string(*e.parent) + " " + rel() + " " + std::to_string(e.size));
        break;
      case WalkEventKind::DirLeft: lines.push_back("left " + std::to_string(e.id)); break;
      case WalkEventKind::Skipped: lines.push_back("skipped " + std::to_string(*e.parent)); break;
    }
    return answer(e);
  }
};

// The lambda holds the recorder by reference, so the lines land in the caller's object and not in
// a copy.
WalkResult walk(const fs::path& root, Recorder& recorder, const std::atomic<bool>& cancel) {
  return walk_root(root, cancel, [&](const WalkEvent& e) { return recorder(e); });
}

// rfind with position 0 matches only at the start of a line. A number ending the prefix also
// matches longer ones: "skipped 1" would count "skipped 10", but "skipped 0" can only be the root.
size_t count(const std::vector<std::string>& lines, const std::string& prefix) {
  return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

TEST(WalkRoot, EmptyRootEntersAndLeaves) {
  testing::TempDir dir;
  fs::path root = dir.mkdir("root");
  Recorder rec{fs::canonical(dir.path())};
  std::atomic<bool> cancel{false};
  WalkResult result = walk(root, rec, cancel);
  EXPECT_EQ(result.outcome, WalkOutcome::Completed);
  EXPECT_EQ(rec.lines, (std::vector<std::string>{"root root", "left 0"}));
}

TEST(WalkRoot, ReportsFilesAndDirectoriesDepthFirst) {
  testing::TempDir dir;
  dir.write("root/a/b/f.txt", "12345");
  dir.write("root/g.bin", "1");
  Recorder rec{fs::canonical(dir.path())};
  std::atomic<bool> cancel{false};
  ASSERT_EQ(walk(dir.path() / "root", rec, cancel).outcome, WalkOutcome::Completed);
  // The file system may list a and g.bin in either order, so both are accepted. In each, a gets id
  // 1 and b id 2, so the five bytes of f.txt read "file 2 root/a/b/f.txt 5".
  std::vector<std::string> expected_a = {
      "root root", "dir 0 root/a 1", "dir 1 root/a/b 2",    "file 2 root/a/b/f.txt 5",
      "left 2",    "left 1",         "file 0 root/g.bin 1", "left 0"};
  std::vector<std::string> expected_b = {"root root",
                                         "file 0 root/g.bin 1",
                                         "dir 0 root/a 1",
                                         "dir 1 root/a/b 2",
                                         "file 2 root/a/b/f.txt 5",
                                         "left 2",
                                         "left 1",
                                         "left 0"};
  EXPECT_TRUE(rec.lines == expected_a || rec.lines == expected_b) << ::testing::PrintToString(rec.lines);
}

TEST(WalkRoot, ARefusedDirectoryIsLeftAtOnce) {
  testing::TempDir dir;
  dir.write("root/a/f", "x");
  Recorder rec{fs::canonical(dir.path())};
  // RootEntered is a separate kind, so the root itself is still accepted. The refused directory
  // keeps its id and its DirLeft, but nothing inside it is reported.
  rec.answer = [](const WalkEvent& e) { return e.kind != WalkEventKind::DirEntered; };
  std::atomic<bool> cancel{false};
  walk(dir.path() / "root", rec, cancel);
  EXPECT_EQ(rec.lines, (std::vector<std::string>{"root root", "dir 0 root/a 1", "left 1", "left 0"}));
}

TEST(WalkRoot, LinksInsideAreSkippedAndNotFollowed) {
  testing::TempDir dir;
  dir.write("outside/secret.txt", "s");
  dir.mkdir("root");
  fs::create_directory_symlink(dir.path() / "outside", dir.path() / "root/dirlink");
  fs::create_symlink(dir.path() / "outside/secret.txt", dir.path() / "root/filelink");
  Recorder rec{fs::canonical(dir.path())};
  std::atomic<bool> cancel{false};
  ASSERT_EQ(walk(dir.path() / "root", rec, cancel).outcome, WalkOutcome::Completed);
  EXPECT_EQ(count(rec.lines, "skipped 0"), 2u);
  EXPECT_EQ(count(rec.lines, "file"), 0u);
  EXPECT_EQ(count(rec.lines, "dir"), 0u);
}

TEST(WalkRoot, ARootThatIsOrLiesBelowALinkFailsWithoutEvents) {
  testing::TempDir dir;
  dir.mkdir("real/inner");
  fs::create_directory_symlink(dir.path() / "real", dir.path() / "link");
  Recorder rec{fs::canonical(dir.path())};
  std::atomic<bool> cancel{false};
  // The first root is a link itself; the second is a real directory reached through one.
  for (const fs::path& root : {dir.path() / "link", dir.path() / "link/inner"}) {
    WalkResult result = walk(root, rec, cancel);
    EXPECT_EQ(result.outcome, WalkOutcome::Failed);
    ASSERT_TRUE(result.error.has_value());
    EXPECT_NE(result.error->message().find("默认不跟随符号链接或重解析点："), std::string::npos);
  }
  EXPECT_TRUE(rec.lines.empty());
}

TEST(WalkRoot, UnreadableDirectoriesAreSkipped) {
  testing::TempDir dir;
  dir.write("root/closed/f", "x");
  dir.write("root/listable-only/f", "x");
  dir.write("root/fine/f", "x");
  ::chmod((dir.path() / "root/closed").c_str(), 0);
  ::chmod((dir.path() / "root/listable-only").c_str(), 0400);  // names readable, entries not
  Recorder rec{fs::canonical(dir.path())};
  std::atomic<bool> cancel{false};
  WalkResult result;
  // Root bypasses permission bits, so the modes set above only take effect for a plain user.
  ASSERT_TRUE(testing::run_as_plain_user([&] { result = walk(dir.path() / "root", rec, cancel); }));
  EXPECT_EQ(result.outcome, WalkOutcome::Completed);
  // "closed" cannot be opened: one Skipped for the root, no DirEntered.
  EXPECT_EQ(count(rec.lines, "dir 0 root/closed"), 0u);
  EXPECT_EQ(count(rec.lines, "skipped 0"), 1u);
  // "listable-only" opens but its entries cannot be read: entered, skipped and left.
  auto entered = std::find_if(rec.lines.begin(), rec.lines.end(),
                              [](const std::string& l) { return l.rfind("dir 0 root/listable-only", 0) == 0; });
  ASSERT_NE(entered, rec.lines.end());
  // Listing order decides this directory's id, so it is read from the last field of its own line.
  const std::string id = entered->substr(entered->rfind(' ') + 1);
  EXPECT_EQ(*(entered + 1), "skipped " + id);
  EXPECT_EQ(*(entered + 2), "left " + id);
  EXPECT_EQ(count(rec.lines, "file 0"), 0u);
  EXPECT_EQ(count(rec.lines, "file"), 1u);  // fine/f
}

TEST(WalkRoot, DirectoriesDeeperThan1023LevelsAreSkipped) {
  testing::TempDir dir;
  fs::path root = dir.mkdir("root");
  fs::path deepest = root;
  // Directories are made one level at a time. Each adds two characters ("/d"), so 1024 levels take
  // 2048 of Linux's 4096-byte path limit and leave the rest for the temp path.
  for (int level = 1; level <= 1024; ++level) {
    deepest /= "d";
    ASSERT_EQ(::mkdir(deepest.c_str(), 0755), 0) << level;
  }
  uint64_t deepest_entered = 0;
  std::vector<uint64_t> skipped_in;
  std::atomic<bool> cancel{false};
  WalkResult result = walk_root(root, cancel, [&](const WalkEvent& e) {
    if (e.kind == WalkEventKind::DirEntered) deepest_entered = std::max(deepest_entered, e.id);
    if (e.kind == WalkEventKind::Skipped) skipped_in.push_back(*e.parent);
    return true;
  });
  EXPECT_EQ(result.outcome, WalkOutcome::Completed);
  EXPECT_EQ(deepest_entered, 1023u);  // ids follow the levels in a chain
  // Level 1024 is the one refused, and its single Skipped event names the directory at level 1023
  // as parent.
  EXPECT_EQ(skipped_in, (std::vector<uint64_t>{1023}));
}

TEST(WalkRoot, CancelStopsBeforeTheNextEntry) {
  testing::TempDir dir;
  for (int i = 0; i < 50; ++i) dir.write("root/f" + std::to_string(i), "x");
  std::atomic<bool> cancel{false};
  int files = 0;
  WalkResult result = walk_root(dir.path() / "root", cancel, [&](const WalkEvent& e) {
    // Only File events advance the counter, and the flag is set from inside the callback for the
    // tenth. An eleventh file would break the limit checked below, whichever files are listed
    // first.
    if (e.kind == WalkEventKind::File && ++files == 10) cancel = true;
    EXPECT_LE(files, 10);
    return true;
  });
  EXPECT_EQ(result.outcome, WalkOutcome::Cancelled);
  EXPECT_EQ(files, 10);

  // With the flag set before the start, not even RootEntered is sent.
  std::atomic<bool> already{true};
  Recorder rec{fs::canonical(dir.path())};
  EXPECT_EQ(walk(dir.path() / "root", rec, already).outcome, WalkOutcome::Cancelled);
  EXPECT_TRUE(rec.lines.empty());
}

}  // namespace
}  // namespace larkspan::space
