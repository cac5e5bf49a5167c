#pragma once
// The pieces of the list query's ORDER BY that the program's own sorts share: SQLite's NOCASE
// comparison, the columns' numbers, and a key that orders most rows without reading their texts.

#include <cstdint>
#include <optional>
#include <string_view>

namespace larkspan::index {

// SQLite's NOCASE: bytes compared with only A-Z folded to a-z, no further than a NUL byte both share
// at the same place; when no byte decides, the shorter text is first. Negative, 0 or positive.
int compare_nocase(std::string_view a, std::string_view b);

// The size column holds sizes beyond the largest signed number as that number.
std::optional<int64_t> size_column(std::optional<uint64_t> size);

// What an order compares of one row before its texts.
struct SortKey {
  bool missing = false;  // the order's number is NULL: after every value
  bool whole = false;    // the order's text is all in head and tail: at most sixteen bytes, none of them NUL
  int64_t number = 0;    // the order's number, turned so that smaller comes first
  uint64_t head = 0;     // the order's text: its first sixteen bytes, folded
  uint64_t tail = 0;
};

// "x DESC" and "x IS NULL ASC, x DESC": values from the largest, NULL last.
void descending_key(SortKey& key, std::optional<int64_t> value);
// "x IS NULL ASC, x ASC": values from the smallest, NULL last.
void ascending_key(SortKey& key, std::optional<int64_t> value);
// A text ordered by NOCASE: its first sixteen bytes, folded, as two numbers; from the end or a NUL byte
// on they count as 0. Texts whose numbers differ are ordered by them as compare_nocase orders them;
// two whole texts with equal numbers are the same text once folded.
void text_key(SortKey& key, std::string_view text);

// Negative, 0 or positive as `a` comes before, level with or after `b` on what the keys hold.
inline int compare_keys(const SortKey& a, const SortKey& b) {
  if (a.missing != b.missing) return a.missing ? 1 : -1;
  if (a.number != b.number) return a.number < b.number ? -1 : 1;
  if (a.head != b.head) return a.head < b.head ? -1 : 1;
  if (a.tail != b.tail) return a.tail < b.tail ? -1 : 1;
  return 0;
}

}  // namespace larkspan::index
