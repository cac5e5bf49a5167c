#pragma once
// The window's list query in the form the index runs it.

#include "app/commands.hpp"
#include "index/item_query.hpp"

namespace larkspan::app {

// Every field carried over; a sort code beyond 6 sorts by name.
index::ItemQuery index_query(const ItemQuery& query);

}  // namespace larkspan::app
