#pragma once
// The lookup from a path's comparison key to the index item at that path.

#include <vector>

#include "records/item.hpp"
#include "space/space_tree.hpp"

namespace larkspan::space {

// Built from every item's path in order; a later item with an equal key replaces an earlier one.
ItemLookup build_item_lookup(const std::vector<records::Item>& items);

}  // namespace larkspan::space
