#pragma once
// The window's first list, read by the controller as soon as the index is open instead of when the
// window asks for it: the window asks only once its page has loaded, and the answer is then ready.
// It is given to the first command only, and only when that asks for the same list of an index that
// no other connection has changed since it was read; anything else drops it.

#include <cstdint>
#include <optional>

#include "app/commands.hpp"
#include "app/events.hpp"
#include "index/index.hpp"

namespace larkspan::app {

struct Controller;

struct OpeningList {
  ItemQuery query;
  event::ItemList answer;  // its generation is the one of the command it answers
  int64_t data_version = 0;
};

// The answer to `query` as ReloadItems gives it (with generation 0).
Result<event::ItemList> read_item_list(Controller& controller, const ItemQuery& query);

// Reads the list the window will ask for first, or nothing when it cannot be read (the window's
// command then reads and reports as always).
std::optional<OpeningList> read_opening_list(Controller& controller, const ItemQuery& query);

// The answer to the controller's first command when `opening` holds it; `opening` is emptied either way.
std::optional<event::ItemList> take_opening_list(std::optional<OpeningList>& opening, index::Index& index,
                                                 const Command& first_command);

}  // namespace larkspan::app
