#include "index/item_order.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

namespace larkspan::index {

namespace {

unsigned char fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

// SQLite's NOCASE: bytes compared with only A-Z folded to a-z, no further than a NUL byte both share
// at the same place; when no byte decides, the shorter text is first.
int compare_nocase(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const unsigned char x = fold(static_cast<unsigned char>(a[i]));
    const unsigned char y = fold(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) break;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// What the order compares of one item, held together so that most comparisons read no record.
struct Key {
  bool missing = false;  // the order's number is NULL: after every value
  int64_t number = 0;    // the order's number, turned so that smaller comes first
  uint64_t head = 0;     // the order's text: its first sixteen bytes, folded
  uint64_t tail = 0;
  bool whole = false;   // the order's text is all in head and tail: at most sixteen bytes, none of them NUL
  std::string_view id;  // the item's, which breaks every tie
  std::size_t at = 0;   // the item's place before sorting
};

// "x DESC": values from the largest (~ reverses their order), NULL last.
void descending(Key& key, std::optional<int64_t> value) {
  key.missing = !value;
  key.number = value ? ~*value : 0;
}

// "x IS NULL ASC, x ASC": values from the smallest, NULL last.
void ascending(Key& key, std::optional<int64_t> value) {
  key.missing = !value;
  key.number = value.value_or(0);
}

// The size column holds sizes beyond the largest signed number as that number.
std::optional<int64_t> size_column(std::optional<uint64_t> size) {
  if (!size) return std::nullopt;
  constexpr auto kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  return static_cast<int64_t>(std::min(*size, kMax));
}

// The time column: when the item was last played, else when it was modified.
std::optional<int64_t> time_column(const records::Item& item) {
  return item.last_played_ms ? item.last_played_ms : item.modified_ms;
}

// The first sixteen bytes, folded, as two numbers; from the end or a NUL byte on they count as 0.
// Texts whose numbers differ are ordered by them as compare_nocase orders them.
void text_key(Key& key, std::string_view text) {
  bool ended = false;
  for (std::size_t i = 0; i < 16; ++i) {
    ended = ended || i >= text.size() || text[i] == '\0';
    const uint64_t byte = ended ? 0 : fold(static_cast<unsigned char>(text[i]));
    uint64_t& half = i < 8 ? key.head : key.tail;
    half = half << 8 | byte;
  }
  key.whole = text.size() <= 16 && text.find('\0') == std::string_view::npos;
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
      case ItemSort::SizeDescending: descending(key, size_column(item.size)); break;
      case ItemSort::SizeAscending: ascending(key, size_column(item.size)); break;
      case ItemSort::TimeDescending: descending(key, time_column(item)); break;
      case ItemSort::TimeAscending: ascending(key, time_column(item)); break;
      case ItemSort::RecentlyOpened: descending(key, item.last_opened_ms); break;
      case ItemSort::Ownership: text_key(key, item.ownership); break;
      case ItemSort::Name:
      default: text_key(key, item.name); break;
    }
    return key;
  }

  bool before(const Key& a, const Key& b) const {
    if (a.missing != b.missing) return b.missing;
    if (a.number != b.number) return a.number < b.number;
    if (a.head != b.head) return a.head < b.head;
    if (a.tail != b.tail) return a.tail < b.tail;
    if (int c = compare_texts(a, b); c != 0) return c < 0;
    return a.id < b.id;
  }

 private:
  // Only for items whose keys are equal: the texts beyond the keys' sixteen bytes. Two whole texts
  // with equal keys are the same text once folded.
  int compare_texts(const Key& a, const Key& b) const {
    const bool same_text = a.whole && b.whole;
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
