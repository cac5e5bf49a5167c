#pragma once
// A shown list made of bare ids, for the tests of how one list turns into the next.

#include <string>
#include <vector>

#include "records/listed_items.hpp"

namespace larkspan::ui::shell {

// Items with these ids and nothing else, in this order.
inline records::ListedItems list_of(const std::vector<std::string>& ids) {
  std::vector<records::Item> items;
  for (const std::string& id : ids) {
    records::Item item;
    item.id = id;
    items.push_back(item);
  }
  return records::ListedItems(items);
}

}  // namespace larkspan::ui::shell
