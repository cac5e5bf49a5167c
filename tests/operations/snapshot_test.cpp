/*
 * Exercises snapshot_tree and the two comparisons of its results. The tree tests build a small
 * tree below a TempDir, run snapshot_tree on it with a cancel flag, and check the returned entries
 * or the error, in several places by its exact text, so a reworded message fails here too. Entries
 * come back sorted with the root at index 0, which lets the tests pick them by position. The last
 * test needs no files and feeds hand-made entries to entries_match and entries_equal.
 */
#include "operations/snapshot.hpp"

#include <blake3.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include "support/temp_dir.hpp"

namespace larkspan::operations {
namespace {

using records::Entry;
using testing::TempDir;
namespace fs = std::filesystem;

std::string blake3_hex(std::string_view bytes) {
  blake3_hasher h;
  blake3_hasher_init(&h);
  blake3_hasher_update(&h, bytes.data(), bytes.size());
  unsigned char d[32];
  blake3_hasher_finalize(&h, d, 32);
  return hex_digest(d);
}

// Keeps the returned order and does not sort, so comparing with an expected list checks the order
// as well as the names.
std::vector<std::string> relatives(const std::vector<Entry>& entries) {
  std::vector<std::string> out;
  for (const Entry& e : entries) out.push_back(e.relative.string());
  return out;
}

TEST(SnapshotTree, SortsByKeyWithTheRootFirstAndHashesEveryFile) {
  TempDir dir;
  dir.mkdir("w/A");
  dir.write("w/a.txt", "hello");
  dir.write("w/a/b", "");
  std::atomic<bool> cancel{false};
  auto snap = snapshot_tree(dir.path() / "w", cancel);
  ASSERT_TRUE(snap.ok()) << snap.error().chain();
  // Keys compare as whole byte strings: "A" (0x41) comes before "a" (0x61), and "a.txt" before
  // "a/b" because '.' is 0x2E and '/' is 0x2F. A folder's content therefore need not follow the
  // folder directly.
  EXPECT_EQ(relatives(*snap), (std::vector<std::string>{"", "A", "a", "a.txt", "a/b"}));
  EXPECT_TRUE((*snap)[0].directory);
  // A directory entry carries neither hash nor time; both stay empty optionals.
  EXPECT_FALSE((*snap)[0].hash.has_value());
  EXPECT_FALSE((*snap)[0].modified_ms.has_value());
  EXPECT_EQ((*snap)[3].size, 5u);
  EXPECT_EQ((*snap)[3].hash, blake3_hex("hello"));
  // An empty file still gets a hash, that of zero bytes, so it differs from a directory's missing
  // hash.
  EXPECT_EQ((*snap)[4].hash, blake3_hex(""));
  EXPECT_TRUE((*snap)[4].modified_ms.has_value());

  auto single = snapshot_tree(dir.path() / "w" / "a.txt", cancel);
  ASSERT_TRUE(single.ok());
  ASSERT_EQ(single->size(), 1u);
  // When the root is itself a file, it is the only entry and its relative path is empty, as for a
  // root folder.
  EXPECT_TRUE((*single)[0].relative.empty());
}

TEST(SnapshotTree, LeavesOutTheWorldLockOnlyInTheWorldRoot) {
  TempDir dir;
  dir.write("w/session.lock", "lock");
  dir.write("w/level.dat", "x");
  dir.write("w/SESSION.LOCK", "y");
  dir.write("w/sub/session.lock", "z");
  std::atomic<bool> cancel{false};
  auto world = snapshot_tree(dir.path() / "w", cancel, SnapshotOptions{true});
  ASSERT_TRUE(world.ok());
  // Only the exact name directly below the root is skipped; the upper-case name and the one in sub
  // stay.
  EXPECT_EQ(relatives(*world), (std::vector<std::string>{"", "SESSION.LOCK", "level.dat", "sub", "sub/session.lock"}));
  auto pack = snapshot_tree(dir.path() / "w", cancel, SnapshotOptions{false});
  ASSERT_TRUE(pack.ok());
  // The five entries above plus the root's session.lock.
  EXPECT_EQ(pack->size(), 6u);
}

TEST(SnapshotTree, RefusesLinksAndSpecialFilesAnywhere) {
  TempDir dir;
  dir.write("w/deep/er/file", "x");
  std::atomic<bool> cancel{false};
  // The link points back to its own ancestor, so a walk that followed it would descend again and
  // again.
  fs::create_symlink(dir.path() / "w" / "deep", dir.path() / "w" / "deep" / "er" / "loop");
  auto linked = snapshot_tree(dir.path() / "w", cancel);
  ASSERT_FALSE(linked.ok());
  EXPECT_EQ(linked.error().message(), "默认不跟随符号链接或重解析点：" + (dir.path() / "w/deep/er/loop").string());
  // The link has to go first, or the next snapshot could report it instead of the FIFO.
  fs::remove(dir.path() / "w" / "deep" / "er" / "loop");

  ASSERT_EQ(::mkfifo((dir.path() / "w" / "deep" / "pipe").c_str(), 0600), 0);
  auto fifo = snapshot_tree(dir.path() / "w", cancel);
  ASSERT_FALSE(fifo.ok());
  EXPECT_EQ(fifo.error().chain(), "路径不可访问：" + (dir.path() / "w/deep/pipe").string() + ": 不是普通文件或目录");

  // The root gets the same check as the entries below it: a link to a valid folder is refused.
  fs::create_symlink(dir.path() / "w", dir.path() / "wl");
  EXPECT_FALSE(snapshot_tree(dir.path() / "wl", cancel).ok());
}

TEST(SnapshotTree, StopsWhenCancelled) {
  TempDir dir;
  dir.write("w/f", "x");
  // The flag is set before the call, so even a tree with a single file must fail instead of
  // returning a partial list.
  std::atomic<bool> cancel{true};
  auto snap = snapshot_tree(dir.path() / "w", cancel);
  ASSERT_FALSE(snap.ok());
  EXPECT_EQ(snap.error().message(), "操作已取消，已提交的条目保留，未提交条目的原件保留");
}

TEST(SnapshotTree, CountsEveryEntryAgainstTheLimit) {
  TempDir dir;
  dir.mkdir("w");
  // The walk counts pending items as well; a folder of 100000 files exceeds the limit with its root.
  for (int i = 0; i < 100000; ++i) {
    FILE* f = std::fopen((dir.path() / "w" / std::to_string(i)).c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  std::atomic<bool> cancel{false};
  auto over = snapshot_tree(dir.path() / "w", cancel);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().message(), "单项超过 100000 个文件/目录，请分开操作");
  // 99999 files and the root make exactly 100000 entries, which still passes: the limit is
  // inclusive.
  fs::remove(dir.path() / "w" / "0");
  auto exact = snapshot_tree(dir.path() / "w", cancel);
  ASSERT_TRUE(exact.ok()) << exact.error().chain();
  EXPECT_EQ(exact->size(), 100000u);
}

TEST(SnapshotTree, FileTimesBefore1970AreAbsentAndStillCompareEqual) {
  TempDir dir;
  const fs::path f = dir.write("old", "x");
  // 1000 seconds before the epoch, for both access and modification time.
  struct timeval times[2] = {{-1000, 0}, {-1000, 0}};
  ASSERT_EQ(::utimes(f.c_str(), times), 0);
  std::atomic<bool> cancel{false};
  auto a = snapshot_tree(f, cancel);
  auto b = snapshot_tree(f, cancel);
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_FALSE((*a)[0].modified_ms.has_value());
  // Two absent times count as equal; otherwise an unchanged old file would look modified.
  EXPECT_TRUE(entries_equal(*a, *b));
}

TEST(EntriesCompare, MatchIgnoresTimesEqualDoesNot) {
  Entry a{"x/y", false, 3, 100, std::string(64, 'a')};
  Entry b = a;
  b.modified_ms = 200;
  EXPECT_TRUE(entries_match({a}, {b}));
  EXPECT_FALSE(entries_equal({a}, {b}));
  Entry c = a;
  c.hash = std::string(64, 'b');
  EXPECT_FALSE(entries_match({a}, {c}));
  // The lists must have the same length; a matching first entry is not enough.
  EXPECT_FALSE(entries_match({a}, {a, a}));
  Entry d = a;
  // Paths compare with case, even when size and hash agree.
  d.relative = "x/Y";
  EXPECT_FALSE(entries_match({a}, {d}));
}

}  // namespace
}  // namespace larkspan::operations
