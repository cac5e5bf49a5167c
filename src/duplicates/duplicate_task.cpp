/*
 * Runs one scan on the calling thread and turns its outcome into events. duplicate_scan_task makes
 * rows from the groups, then sends the notes, the result and the status in that order; progress
 * goes out earlier, from inside the finder. A cancelled scan takes the same path and still
 * delivers the rows it has.
 */
#include "duplicates/duplicate_task.hpp"

#include "paths/format.hpp"

namespace larkspan::duplicates {

std::vector<records::Item> duplicate_rows(const DuplicateScan& scan) {
  std::vector<records::Item> rows;
  size_t number = 0;
  for (const DuplicateGroup& group : scan.groups) {
    ++number;
    for (const records::Item& member : group.members) {
      records::Item row = member;
      // The row is a copy, so the label is built from the member's own unchanged ownership text.
      row.ownership = "候选组 " + std::to_string(number) + " · " + member.ownership;
      row.metadata_status += "\nBLAKE3：" + group.digest + "；仅在检测完成时字节一致，不表示可安全删除";
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

std::string duplicate_report(const DuplicateScan& scan, size_t row_count) {
  const char* ending = scan.cancelled ? "任务已取消，结果不完整" : "只读检测；未删除文件。内容变化后请重新检测";
  return std::to_string(scan.groups.size()) + " 个重复候选组 / " + std::to_string(row_count) + " 个条目；已完整哈希 " +
         std::to_string(scan.files_hashed) + " 个文件、" + format::size_text(scan.bytes_hashed, true) + "。" + ending;
}

void duplicate_scan_task(const std::vector<records::Item>& items, const std::atomic<bool>& cancel,
                         const DuplicateEventSender& events) {
  DuplicateScan scan = find_duplicates(items, cancel, events);
  std::vector<records::Item> rows = duplicate_rows(scan);
  auto send = [&](DuplicateEvent event) {
    if (events) (void)events(std::move(event));
  };
  for (const std::string& note : scan.notes) send(Issue{note});
  // Built before the rows are moved into the event. The result gets a copy of the text because the
  // status sends it again.
  std::string report = duplicate_report(scan, rows.size());
  send(DuplicateResult{std::move(rows), report});
  send(Status{std::move(report)});
}

}  // namespace larkspan::duplicates
