#pragma once
// Puts whole item records in a sort order exactly as the list query's ORDER BY would, so that they can
// be read in the table's order: SQLite sorting the rows with their JSON takes several times longer
// than reading them.

#include <vector>

#include "index/item_query.hpp"
#include "records/item.hpp"

namespace larkspan::index {

// Orders `items` by `sort` (a code beyond the last order is the name order), ties broken by id, as the
// columns the item store writes for each item order them.
void sort_items(std::vector<records::Item>& items, ItemSort sort);

}  // namespace larkspan::index
