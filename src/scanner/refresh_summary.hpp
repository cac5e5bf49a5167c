#pragma once
// What one refresh run gathers for its end: the source lists of discovery, the issues, the number
// of completed items and whether the run was cancelled.

#include <cstdint>
#include <string>
#include <vector>

namespace larkspan::scanner {

struct RefreshSummary {
  std::vector<std::string> scanned_sources;  // read completely: their stale rows may be deleted
  std::vector<std::string> offline_sources;  // unusable as a whole: marked offline
  std::vector<std::string> issues;
  uint64_t completed = 0;  // items measured and handed to the writer
  bool cancelled = false;
};

}  // namespace larkspan::scanner
