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

// SQLite's NOCASE: bytes compared with only A-Z folded to a-z; on a common start the shorter is first.
int compare_nocase(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const unsigned char x = fold(static_cast<unsigned char>(a[i]));
    const unsigned char y = fold(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// Eight bytes of a text from `from` on, folded as NOCASE folds them, as one number (bytes past the
// end count as 0). Texts whose numbers differ are ordered by them; equal numbers need the texts.
uint64_t folded_bytes(std::string_view text, std::size_t from) {
  uint64_t bytes = 0;
  for (std::size_t i = from; i < from + 8; ++i) {
    bytes <<= 8;
    if (i < text.size()) bytes |= fold(static_cast<unsigned char>(text[i]));
  }
  return bytes;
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
  static void text_key(Key& key, std::string_view text) {
    key.head = folded_bytes(text, 0);
    key.tail = folded_bytes(text, 8);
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
