#pragma once
// What the storage analysis reports to whoever started it (the controller wraps these into its events).

#include <cstdint>
#include <functional>
#include <string>
#include <variant>

#include "space/space_tree.hpp"

namespace larkspan::space {

// A status text of the analysis with the generation of the request it belongs to.
struct SpaceStatus {
  std::string text;
  uint64_t generation = 0;
};

// The finished tree of an analysis.
struct SpaceResult {
  SpaceTree tree;
  uint64_t generation = 0;
};

using SpaceEvent = std::variant<SpaceStatus, SpaceResult>;

// Hands one event over; false when the receiving side is gone (the event is then dropped).
using SpaceEventSender = std::function<bool(SpaceEvent)>;

}  // namespace larkspan::space
