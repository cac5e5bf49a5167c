/*
 * Maps the comparison key of an item's path to its id, name and ownership, which add_node in
 * space_tree.cpp looks up.
 */
#include "space/item_lookup.hpp"

#include "paths/paths.hpp"

namespace larkspan::space {

ItemLookup build_item_lookup(const std::vector<records::Item>& items) {
  ItemLookup lookup;
  if (items.empty()) return lookup;
  lookup.reserve(items.size());
  for (const records::Item& item : items) {
    lookup.insert_or_assign(paths::compare_key(item.path), ItemFacts{item.id, item.name, item.ownership});
  }
  return lookup;
}

}  // namespace larkspan::space
