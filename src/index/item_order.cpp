#include "index/item_order.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

#include "index/sort_keys.hpp"

namespace larkspan::index {

namespace {

// What the order compares of one item, held together so that most comparisons read no record.
struct Key {
  SortKey sort;
  std::string_view id;  // the item's, which breaks every tie
  std::size_t at = 0;   // the item's place before sorting
};

// The time column: when the item was last played, else when it was modified.
std::optional<int64_t> time_column(const records::Item& item) {
  return item.last_played_ms ? item.last_played_ms : item.modified_ms;
}

class Order {
 public:
  Order(const std::vector<records::Item>& items, ItemSort sort) : items_(items), sort_(sort) {}

  Key key(std::size_t at) const {
    const records::Item& item = items_[at];
    Key key;
    key.at = at;
    key.id = item.id;
    switch (sort_) {
      case ItemSort::SizeDescending: descending_key(key.sort, size_column(item.size)); break;
      case ItemSort::SizeAscending: ascending_key(key.sort, size_column(item.size)); break;
      case ItemSort::TimeDescending: descending_key(key.sort, time_column(item)); break;
      case ItemSort::TimeAscending: ascending_key(key.sort, time_column(item)); break;
      case ItemSort::RecentlyOpened: descending_key(key.sort, item.last_opened_ms); break;
      case ItemSort::Ownership: text_key(key.sort, item.ownership); break;
      case ItemSort::Name:
      default: text_key(key.sort, item.name); break;
    }
    return key;
  }

  bool before(const Key& a, const Key& b) const {
    if (int c = compare_keys(a.sort, b.sort); c != 0) return c < 0;
    if (int c = compare_texts(a, b); c != 0) return c < 0;
    return a.id < b.id;
  }

 private:
  // Only for items whose keys are equal: the texts beyond the keys' sixteen bytes.
  int compare_texts(const Key& a, const Key& b) const {
    const bool same_text = a.sort.whole && b.sort.whole;
    switch (sort_) {
      case ItemSort::SizeDescending:
      case ItemSort::SizeAscending:
      case ItemSort::TimeDescending:
      case ItemSort::TimeAscending:
      case ItemSort::RecentlyOpened: return 0;
      case ItemSort::Ownership: {
        const records::Item& x = items_[a.at];
        const records::Item& y = items_[b.at];
        if (!same_text) {
          if (int c = compare_nocase(x.ownership, y.ownership); c != 0) return c;
        }
        return compare_nocase(x.name, y.name);
      }
      case ItemSort::Name:
      default: return same_text ? 0 : compare_nocase(items_[a.at].name, items_[b.at].name);
    }
  }

  const std::vector<records::Item>& items_;
  ItemSort sort_;
};

// Moves every item to its new place, following each cycle of the order once: no second list of
// records is made.
void reorder(std::vector<records::Item>& items, std::vector<std::size_t>& from) {
  for (std::size_t start = 0; start < items.size(); ++start) {
    if (from[start] == start) continue;
    records::Item held = std::move(items[start]);
    std::size_t at = start;
    for (;;) {
      const std::size_t source = from[at];
      from[at] = at;
      if (source == start) {
        items[at] = std::move(held);
        break;
      }
      items[at] = std::move(items[source]);
      at = source;
    }
  }
}

}  // namespace

void sort_items(std::vector<records::Item>& items, ItemSort sort) {
  const Order order(items, sort);
  std::vector<Key> keys;
  keys.reserve(items.size());
  for (std::size_t at = 0; at < items.size(); ++at) keys.push_back(order.key(at));
  std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) { return order.before(a, b); });
  std::vector<std::size_t> from;
  from.reserve(keys.size());
  for (const Key& key : keys) from.push_back(key.at);
  keys = {};
  reorder(items, from);
}

}  // namespace larkspan::index
