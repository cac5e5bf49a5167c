#include "index/list_order.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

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

// What the order compares of one row, held together so that most comparisons read no list entry.
struct Key {
  bool missing = false;  // the order's number is NULL: after every value
  int64_t number = 0;    // the order's number, turned so that smaller comes first
  uint64_t head = 0;     // the order's text: its first sixteen bytes, folded
  uint64_t tail = 0;
  uint32_t row = 0;
};

// "x DESC" and "x IS NULL ASC, x DESC": values from the largest (~ reverses their order), NULL last.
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

class Order {
 public:
  Order(const records::ListedItems& list, ItemSort sort) : list_(list), sort_(sort) {}

  Key key(uint32_t row) const {
    Key key;
    key.row = row;
    switch (sort_) {
      case ItemSort::SizeDescending: descending(key, size_column(list_.item_size(row))); break;
      case ItemSort::SizeAscending: ascending(key, size_column(list_.item_size(row))); break;
      case ItemSort::TimeDescending: descending(key, list_.shown_time(row)); break;
      case ItemSort::TimeAscending: ascending(key, list_.shown_time(row)); break;
      case ItemSort::RecentlyOpened: descending(key, list_.last_opened_ms(row)); break;
      case ItemSort::Ownership: text_key(key, list_.ownership(row)); break;
      case ItemSort::Name:
      default: text_key(key, list_.name(row)); break;
    }
    return key;
  }

  bool before(const Key& a, const Key& b) const {
    if (a.missing != b.missing) return b.missing;
    if (a.number != b.number) return a.number < b.number;
    if (a.head != b.head) return a.head < b.head;
    if (a.tail != b.tail) return a.tail < b.tail;
    if (int c = compare_texts(a.row, b.row); c != 0) return c < 0;
    return list_.id(a.row) < list_.id(b.row);
  }

 private:
  // The first sixteen bytes, folded, as two numbers; from the end or a NUL byte on they count as 0.
  // Texts whose numbers differ are ordered by them as compare_nocase orders them.
  static void text_key(Key& key, std::string_view text) {
    bool ended = false;
    for (std::size_t i = 0; i < 16; ++i) {
      ended = ended || i >= text.size() || text[i] == '\0';
      const uint64_t byte = ended ? 0 : fold(static_cast<unsigned char>(text[i]));
      uint64_t& half = i < 8 ? key.head : key.tail;
      half = half << 8 | byte;
    }
  }

  // Only for rows whose keys are equal: the texts beyond the keys' sixteen bytes.
  int compare_texts(uint32_t a, uint32_t b) const {
    switch (sort_) {
      case ItemSort::SizeDescending:
      case ItemSort::SizeAscending:
      case ItemSort::TimeDescending:
      case ItemSort::TimeAscending:
      case ItemSort::RecentlyOpened: return 0;
      case ItemSort::Ownership:
        if (int c = compare_nocase(list_.ownership(a), list_.ownership(b)); c != 0) return c;
        return compare_nocase(list_.name(a), list_.name(b));
      case ItemSort::Name:
      default: return compare_nocase(list_.name(a), list_.name(b));
    }
  }

  const records::ListedItems& list_;
  ItemSort sort_;
};

}  // namespace

records::ListedItems sort_listed(records::ListedItems list, ItemSort sort) {
  const Order order(list, sort);
  std::vector<Key> keys;
  keys.reserve(list.size());
  for (std::size_t row = 0; row < list.size(); ++row) keys.push_back(order.key(static_cast<uint32_t>(row)));
  std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) { return order.before(a, b); });
  std::vector<std::size_t> rows;
  rows.reserve(keys.size());
  for (const Key& key : keys) rows.push_back(key.row);
  keys = {};
  return std::move(list).reordered(rows);
}

}  // namespace larkspan::index
