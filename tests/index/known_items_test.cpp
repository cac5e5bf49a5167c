// The compact read of the indexed items an incremental refresh works from.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "index/item_query.hpp"
#include "index/item_store.hpp"
#include "index/known_items.hpp"
#include "item_fixture.hpp"
#include "sql_helpers.hpp"

namespace larkspan::index {
namespace {

using records::ItemKind;
using testing::IndexTest;
using testing::make_item;

using KnownItems = IndexTest;

// Sorting both lists by id keeps the comparison independent of the order in which either read
// returns its rows.
std::vector<KnownItem> sorted(std::vector<KnownItem> items) {
  std::sort(items.begin(), items.end(), [](const KnownItem& a, const KnownItem& b) { return a.id < b.id; });
  return items;
}

TEST_F(KnownItems, GivesEveryItemTheListQueryGivesWithItsIdKindSourceAndPath) {
  records::Item offline = make_item(ItemKind::Mod, "/usb/mc/mods/b.jar");
  offline.source = "/usb/mc";
  offline.available = false;
  // Quotes and backslashes are escaped in JSON, so a reader that took the raw bytes would give a
  // path different from the listed one.
  records::Item escaped = make_item(ItemKind::ResourcePack, "/mc/resourcepacks/\"quoted\" \\ and 世界.zip");
  store({make_item(ItemKind::World, "/mc/saves/W"), make_item(ItemKind::DataPack, "/mc/saves/W/datapacks/dp"), offline,
         escaped, make_item(ItemKind::Instance, "/mc/versions/1.20")});

  auto known = read_known_items(index());
  ASSERT_TRUE(known.ok()) << known.error().chain();
  auto listed = query_items(index(), ItemQuery{});
  ASSERT_TRUE(listed.ok());
  std::vector<KnownItem> expected;
  // Each full item is cut down by KnownItem::of, so the compact read is held to the list query's
  // answer, not to values written by hand.
  for (const records::Item& item : *listed) expected.push_back(KnownItem::of(item));
  EXPECT_EQ(sorted(*known), sorted(expected));
  // Two equally short lists would compare equal, so the count is checked too; the five include the
  // unavailable mod.
  EXPECT_EQ(known->size(), 5u);
}

TEST_F(KnownItems, LeavesOutRowsItCannotReadAsTheListDoes) {
  store({make_item(ItemKind::World, "/mc/saves/A"), make_item(ItemKind::World, "/mc/saves/B"),
         make_item(ItemKind::World, "/mc/saves/C")});
  // A's JSON no longer parses, while B keeps its JSON and has an unknown kind column. Either
  // damage drops just its own row, and the read still succeeds with C.
  testing::exec(index(), "UPDATE items SET json='{not json' WHERE id LIKE '%/A'");
  testing::exec(index(), "UPDATE items SET kind='no_such_kind' WHERE id LIKE '%/B'");

  auto known = read_known_items(index());
  ASSERT_TRUE(known.ok()) << known.error().chain();
  ASSERT_EQ(known->size(), 1u);
  EXPECT_EQ((*known)[0].path, "/mc/saves/C");
  EXPECT_EQ((*known)[0].kind, ItemKind::World);
  EXPECT_EQ((*known)[0].source, "/mc");
}

}  // namespace
}  // namespace larkspan::index
