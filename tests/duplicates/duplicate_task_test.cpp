/*
 * Covers the step from a finished scan to what the window receives. duplicate_rows flattens the
 * groups into items and duplicate_report words the summary, both tested on a scan built by hand.
 * duplicate_scan_task is then run on real files, and its events must arrive as issues, result and
 * status in that order.
 */
#include "duplicates/duplicate_task.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace larkspan::duplicates {
namespace {

namespace fs = std::filesystem;
using records::Item;
using records::ItemKind;

// The /m/ paths are labels for the row test; the task test replaces them with paths in its
// temporary folder.
Item member(const std::string& name, const std::string& owner) {
  Item i;
  i.kind = ItemKind::Mod;
  i.id = "mod:/m/" + name;
  i.path = "/m/" + name;
  i.name = name;
  i.ownership = owner;
  i.metadata_status = "ok";
  return i;
}

TEST(DuplicateRows, NumberGroupsInOrderAndKeepEveryOtherField) {
  DuplicateScan scan;
  scan.groups.push_back({"aa", {member("1", "x"), member("2", "y")}, 1});
  scan.groups.push_back({"bb", {member("3", "x"), member("4", "x")}, 2});
  scan.groups.push_back({"cc", {member("5", "z"), member("6", "z"), member("7", "w")}, 3});
  std::vector<Item> rows = duplicate_rows(scan);
  ASSERT_EQ(rows.size(), 7u);
  const char* owners[] = {"候选组 1 · x", "候选组 1 · y", "候选组 2 · x", "候选组 2 · x",
                          "候选组 3 · z", "候选组 3 · z", "候选组 3 · w"};
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].ownership, owners[i]);
    EXPECT_EQ(rows[i].id, "mod:/m/" + std::to_string(i + 1));
  }
  // The digest line is added after the existing status instead of replacing it.
  EXPECT_EQ(rows[6].metadata_status, "ok\nBLAKE3：cc；仅在检测完成时字节一致，不表示可安全删除");
  EXPECT_EQ(duplicate_report(scan, rows.size()),
            "3 个重复候选组 / 7 个条目；已完整哈希 0 个文件、0.0 B。只读检测；未删除文件。内容变化后请重新检测");
  scan.cancelled = true;
  scan.files_hashed = 9;
  // 3 * 1048576 / 2 is 1572864 bytes, exactly 1.5 MiB. Multiplying first keeps the integer
  // division exact.
  scan.bytes_hashed = 3 * 1024 * 1024 / 2;
  EXPECT_EQ(duplicate_report(scan, rows.size()),
            "3 个重复候选组 / 7 个条目；已完整哈希 9 个文件、1.5 MiB。任务已取消，结果不完整");
}

TEST(DuplicateScanTask, SendsIssuesThenTheResultThenTheStatus) {
  testing::TempDir dir;
  std::vector<Item> items;
  for (const char* name : {"a.jar", "b.jar"}) {
    Item i = member(name, "o");
    // Each file holds its own name, so both are 5 bytes long. They share a size and are hashed,
    // which gives the 2 files and 10.0 B in the report, but their digests differ.
    i.path = dir.write(name, name);  // equal sizes, different bytes
    items.push_back(i);
  }
  Item gone = member("gone.jar", "o");
  gone.path = dir.path() / "gone.jar";
  items.push_back(gone);
  std::atomic<bool> cancel{false};
  std::vector<DuplicateEvent> events;
  duplicate_scan_task(items, cancel, [&](DuplicateEvent e) {
    events.push_back(std::move(e));
    return false;  // a receiver that is gone changes nothing
  });
  std::vector<DuplicateEvent> tail;
  for (DuplicateEvent& e : events) {
    // The number of progress events depends on timing, so they are left out before the order is
    // checked.
    if (!std::holds_alternative<Progress>(e)) tail.push_back(e);
  }
  ASSERT_EQ(tail.size(), 3u);
  ASSERT_TRUE(std::holds_alternative<Issue>(tail[0]));
  EXPECT_NE(std::get<Issue>(tail[0]).text.find("gone.jar："), std::string::npos);
  const auto& result = std::get<DuplicateResult>(tail[1]);
  EXPECT_TRUE(result.rows.empty());
  EXPECT_EQ(result.text,
            "0 个重复候选组 / 0 个条目；已完整哈希 2 个文件、10.0 B。只读检测；未删除文件。内容变化后请重新检测");
  EXPECT_EQ(std::get<Status>(tail[2]).text, result.text);
}

}  // namespace
}  // namespace larkspan::duplicates
