/*
 * Packs numbers and text prefixes into SortKey fields so that plain ascending comparison gives the
 * wanted order; compare_nocase settles texts the fields cannot. Both fold bytes through the same
 * function, so they agree.
 */
#include "index/sort_keys.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace larkspan::index {

namespace {

unsigned char fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

}  // namespace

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

std::optional<int64_t> size_column(std::optional<uint64_t> size) {
  if (!size) return std::nullopt;
  constexpr auto kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  return static_cast<int64_t>(std::min(*size, kMax));
}

void descending_key(SortKey& key, std::optional<int64_t> value) {
  key.missing = !value;
  // 5 becomes -6 and 9 becomes -10, so 9 comes first; negation would overflow on the smallest
  // value.
  key.number = value ? ~*value : 0;  // ~ reverses the order of every value
}

void ascending_key(SortKey& key, std::optional<int64_t> value) {
  key.missing = !value;
  key.number = value.value_or(0);
}

void text_key(SortKey& key, std::string_view text) {
  bool ended = false;
  for (std::size_t i = 0; i < 16; ++i) {
    ended = ended || i >= text.size() || text[i] == '\0';
    const uint64_t byte = ended ? 0 : fold(static_cast<unsigned char>(text[i]));
    uint64_t& half = i < 8 ? key.head : key.tail;
    // The first byte ends up highest, so "ab" gives 0x6162 followed by six zero bytes.
    half = half << 8 | byte;
  }
  // A NUL rules out whole: "a" and "a\0b" get equal numbers, yet compare_nocase puts the shorter
  // first.
  key.whole = text.size() <= 16 && text.find('\0') == std::string_view::npos;
}

}  // namespace larkspan::index
