#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "index/annotations.hpp"
#include "index/item_query.hpp"
#include "item_fixture.hpp"
#include "sql_helpers.hpp"

namespace larkspan::index {
namespace {

using records::ItemKind;
using testing::IndexTest;
using testing::make_item;

using ListOrder = IndexTest;

std::vector<std::string> sorted_ids(Index& index, const ItemQuery& query) {
  auto sorted = query_items(index, query);
  EXPECT_TRUE(sorted.ok());
  std::vector<std::string> ids;
  if (sorted.ok()) {
    for (const auto& item : *sorted) ids.push_back(item.id);
  }
  return ids;
}

std::vector<std::string> listed_ids(Index& index, const ItemQuery& query) {
  auto listed = query_listed_items(index, query);
  EXPECT_TRUE(listed.ok());
  std::vector<std::string> ids;
  if (listed.ok()) {
    for (std::size_t row = 0; row < listed->size(); ++row) ids.emplace_back(listed->id(row));
  }
  return ids;
}

// A list long enough to be sorted in parts side by side: rows of equal keys fall into different parts
// and must still come out as one order, the smaller id first, exactly as SQLite's ORDER BY puts them.
// Most names and owners repeat, many differing only in case, so that most rows tie on their texts.
// The worlds alone are still long enough to be merged side by side.
TEST_F(ListOrder, ALongListComesOutInTheQuerysOrderForEverySort) {
  constexpr int kRows = 21000;
  const char* names[] = {"Stone",
                         "stone",
                         "STONE castle",
                         "Ωmega",
                         "Élan",
                         "A longer name sharing sixteen bytes",
                         "A longer name sharing sixteen",
                         "",
                         "z"};
  const char* owners[] = {"Instance B", "instance b", "instance a", "共享目录"};
  std::vector<records::Item> items;
  items.reserve(kRows);
  for (int i = 0; i < kRows; ++i) {
    // Ids out of the table's order, so that ties are not already in id order.
    const int serial = static_cast<int>((static_cast<int64_t>(i) * 7919) % kRows);
    const ItemKind kind = i % 5 == 0 ? ItemKind::Mod : ItemKind::World;
    auto item = make_item(kind, (kind == ItemKind::Mod ? "/mc/mods/m" : "/mc/saves/w") + std::to_string(serial),
                          names[i % std::size(names)]);
    item.ownership = owners[(i / 3) % std::size(owners)];
    if (i % 11 != 0) item.size = static_cast<uint64_t>(i % 97) * 1000;
    if (i % 13 != 0) item.modified_ms = static_cast<int64_t>(i % 89) * 60000;
    if (i % 7 == 0) item.last_played_ms = static_cast<int64_t>(i % 5) * 1000;
    items.push_back(std::move(item));
  }
  store(items);
  testing::exec(index(),
                "INSERT INTO annotations(item_id,favorite,tags_json,last_opened_ms) "
                "SELECT id,0,'[]',(rowid % 4)*1000 FROM items WHERE rowid % 3 = 0");

  for (uint8_t sort = 0; sort < 7; ++sort) {
    ItemQuery query;
    query.sort = static_cast<ItemSort>(sort);
    const std::vector<std::string> expected = sorted_ids(index(), query);
    EXPECT_EQ(expected.size(), std::size_t{kRows});
    EXPECT_TRUE(listed_ids(index(), query) == expected) << "sort " << int(sort);
  }
  // One kind: every id starts with the same long text, and the ids differ only beyond it.
  for (const ItemSort sort : {ItemSort::Name, ItemSort::Ownership, ItemSort::SizeAscending}) {
    ItemQuery query;
    query.kind = static_cast<uint8_t>(ItemKind::World);
    query.sort = sort;
    const std::vector<std::string> expected = sorted_ids(index(), query);
    EXPECT_EQ(expected.size(), std::size_t{kRows} * 4 / 5);
    EXPECT_TRUE(listed_ids(index(), query) == expected) << "worlds, sort " << int(sort);
  }
}

}  // namespace
}  // namespace larkspan::index
