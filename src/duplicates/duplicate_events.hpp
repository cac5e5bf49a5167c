#pragma once
// What the duplicate check reports to whoever started it (the controller wraps these into its events).

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "records/item.hpp"

namespace larkspan::duplicates {

struct Progress {
  std::string text;
  float fraction = 0;
};
struct Issue {
  std::string text;
};
struct DuplicateResult {
  std::vector<records::Item> rows;
  std::string text;
};
struct Status {
  std::string text;
};

using DuplicateEvent = std::variant<Progress, Issue, DuplicateResult, Status>;

// Hands one event over; false when the receiving side is gone (the event is then dropped).
using DuplicateEventSender = std::function<bool(DuplicateEvent)>;

}  // namespace larkspan::duplicates
