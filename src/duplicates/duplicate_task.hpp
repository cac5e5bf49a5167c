#pragma once
// The "duplicates" task body: runs the finder, turns its groups into content rows, and reports.

#include <atomic>
#include <string>
#include <vector>

#include "duplicates/duplicate_events.hpp"
#include "duplicates/duplicate_finder.hpp"
#include "records/item.hpp"

namespace larkspan::duplicates {

// Copies of every group's members, group by group, with the group number in the ownership label
// and the digest note appended to the status text.
std::vector<records::Item> duplicate_rows(const DuplicateScan& scan);

// "{} 个重复候选组 / {} 个条目；已完整哈希 {} 个文件、{}。{}"
std::string duplicate_report(const DuplicateScan& scan, size_t row_count);

// Sends the finder's Progress, one Issue per note, then DuplicateResult and Status. The controller
// holds the task guard around this call.
void duplicate_scan_task(const std::vector<records::Item>& items, const std::atomic<bool>& cancel,
                         const DuplicateEventSender& events);

}  // namespace larkspan::duplicates
