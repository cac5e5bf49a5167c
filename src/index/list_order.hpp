#pragma once
// Puts a listed result in a sort order exactly as the list query's ORDER BY would. The window's list
// is read in the table's order and sorted here, on compact keys, in a fraction of the time SQLite
// takes to sort the rows with their JSON.

#include "index/item_query.hpp"
#include "records/listed_items.hpp"

namespace larkspan::index {

// The rows of `list` in `sort`'s order, ties broken by id; in place when nothing else holds `list`.
records::ListedItems sort_listed(records::ListedItems list, ItemSort sort);

}  // namespace larkspan::index
