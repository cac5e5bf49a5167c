#pragma once
// What one index refresh tells the interface, and the instructions its phases hand the refresh writer.

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "records/item.hpp"

namespace larkspan::scanner {

// ---- events of a run (the controller wraps them into its own events) ----

struct ProgressEvent {
  std::string text;
  float fraction = 0.0f;
};
struct IndexChangedEvent {};
struct IssueEvent {
  std::string text;
};
struct StatusEvent {
  std::string text;
};

using RefreshEvent = std::variant<ProgressEvent, IndexChangedEvent, IssueEvent, StatusEvent>;

// Hands one event over; false when the receiving side is gone (the event is then dropped, which
// the refresh ignores).
using RefreshEventSink = std::function<bool(RefreshEvent)>;

// ---- instructions to the refresh writer ----

// Store all items of the run under its generation. The writer only reads them: the message refers to
// the run's own list, which outlives it, instead of carrying a copy of thousands of items.
struct ScanBatch {
  const std::vector<records::Item>& items;
};
// Store the item with the size the index already holds for its id.
struct ScanUpsertKeepingSize {
  records::Item item;
};
// Store the item as it is.
struct ScanUpsert {
  records::Item item;
};
// Report progress (throttled).
struct ScanProgress {
  std::string text;
  uint64_t done = 0;
  uint64_t total = 0;
};
// Report one issue.
struct ScanIssue {
  std::string text;
};

using ScanMessage = std::variant<ScanBatch, ScanUpsertKeepingSize, ScanUpsert, ScanProgress, ScanIssue>;

}  // namespace larkspan::scanner
