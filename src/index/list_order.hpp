#pragma once
// Puts a listed result in a sort order exactly as the list query's ORDER BY would. The window's list
// is read in the table's order in parts, and each part's keys are made, and sorted, on the thread that
// decoded it, while the statement is still being stepped; the parts' runs are then merged and the
// list is put together once, in its order.

#include <cstdint>
#include <string_view>
#include <vector>

#include "index/item_query.hpp"
#include "index/sort_keys.hpp"
#include "records/error.hpp"
#include "records/listed_items.hpp"

namespace larkspan::index {

// What the order compares of one item of one part, held together so that most comparisons read no
// list entry.
// The texts point into the part's builder, whose texts stay in place until the list is put together.
struct OrderKey {
  SortKey sort;          // for owners, the number is the owner's rank (see PartKeys)
  uint64_t id_part = 0;  // eight bytes of the id after those every id of the list starts with
  // For items whose keys are equal: the whole name (for orders by name), then the id.
  const char* name = nullptr;
  const char* id = nullptr;
  uint32_t name_size = 0;
  uint32_t id_size = 0;
  uint32_t part = 0;
  uint32_t item = 0;

  std::string_view name_text() const { return {name, name_size}; }
  std::string_view id_text() const { return {id, id_size}; }
};

// The keys of one part of a list.
struct PartKeys {
  // In order. For owners the number is, until the owners of every part are ranked, the owner's place
  // in `owners`; the keys are put in order by the owners' texts.
  std::vector<OrderKey> keys;
  std::vector<std::string_view> owners;  // for owners: each owner of the part once
  // The part's least and greatest id, for the bytes every id of the list starts with.
  std::string_view least_id;
  std::string_view greatest_id;
};

// The keys of `part`, part number `number` of a list.
PartKeys part_keys(const records::ListedItems::Builder& part, uint32_t number, ItemSort sort);

// The items of every part as one list in `sort`'s order, ties broken by id; `keys[i]` are part i's.
// Fails only when memory runs out.
Result<records::ListedItems> sorted_list(std::vector<records::ListedItems::Builder> parts, std::vector<PartKeys> keys,
                                         ItemSort sort);

}  // namespace larkspan::index
