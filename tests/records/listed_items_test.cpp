// The compact list of items: every field comes back as it went in, an id finds its first row, a
// picked part keeps its rows, and texts that neighbours or the item itself share take no room twice.
#include "records/listed_items.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace larkspan::records {
namespace {

Item item_with_id(std::string id, std::string name) {
  Item item;
  item.id = std::move(id);
  item.name = std::move(name);
  return item;
}

Item world(int i) {
  Item item;
  item.kind = ItemKind::World;
  item.source = "/home/p/.minecraft";
  item.root = "/home/p/.minecraft";
  item.folder = "w" + std::to_string(i);
  item.path = "/home/p/.minecraft/saves/" + item.folder;
  item.id = "world:" + item.path.string();
  item.name = item.folder;
  item.game_dir = std::filesystem::path("/home/p/.minecraft");
  item.ownership = "共享目录 / 根目录文件";
  item.metadata_status = "已读取 level.dat";
  return item;
}

TEST(ListedItems, EveryFieldComesBackAsItWentIn) {
  Item full = world(1);
  full.kind = ItemKind::Mod;
  full.source = "/elsewhere";
  full.root = "/other/root";
  full.name = "Name \"quoted\" \\ 名字";
  full.game_dir = std::filesystem::path("/other/gd");
  full.version_id = "1.20.1";
  full.game_version = "1.20";
  full.loader = "fabric";
  full.size = 0;
  full.size_complete = true;
  full.modified_ms = -5;
  full.last_played_ms = 7;
  full.metadata_status = "状态\n第二行";
  full.icon = std::filesystem::path("/icons/a b.png");
  full.preview_modified_ms = 9;
  full.available = false;
  full.content = ContentMetadata{"desc", "id", "2.0", {"a", "b"}, {"fabric"}, {"1.20"}, "pack.png"};
  full.favorite = true;
  full.tags = {"x", "", "y z"};
  full.last_opened_ms = 11;

  Item bare;  // every optional absent, every text empty
  Item content_only = world(2);
  content_only.content = ContentMetadata{};
  Item tags_only = world(3);
  tags_only.tags = {"t"};
  Item entry_only = world(4);
  entry_only.content = ContentMetadata{};
  entry_only.content->preview_entry = "icon.png";
  Item non_utf8 = world(5);
  non_utf8.path = std::string("/saves/\xff\xfe");
  non_utf8.id = "world:/saves/\xff\xfe";

  const std::vector<Item> items{full, bare, world(0), content_only, tags_only, entry_only, non_utf8, world(6)};
  const ListedItems list(items);
  ASSERT_EQ(list.size(), items.size());
  for (std::size_t row = 0; row < items.size(); ++row) {
    EXPECT_EQ(list.item(row), items[row]) << row;
    EXPECT_EQ(list.id(row), items[row].id);
    EXPECT_EQ(list.kind(row), items[row].kind);
    EXPECT_EQ(list.available(row), items[row].available);
  }
  EXPECT_EQ(list.to_items(), items);
  EXPECT_EQ(list.shown_time(0), 7) << "last played before modified";
  EXPECT_EQ(list.shown_time(1), std::nullopt);
  const ItemView view = list.view(0);
  EXPECT_EQ(view.preview_entry, "pack.png");
  EXPECT_TRUE(view.has_content);
  EXPECT_EQ(view.icon, "/icons/a b.png");
}

TEST(ListedItems, AnIdFindsItsFirstRowAndAnUnlistedIdNone) {
  std::vector<Item> items;
  for (int i = 0; i < 2000; ++i) items.push_back(item_with_id("mod:/games/m" + std::to_string(i), "m"));
  items.push_back(item_with_id("mod:/games/m7", "second m7"));  // an id listed twice: the first counts
  items.push_back(item_with_id("", "no id"));
  const ListedItems list(items);

  struct Case {
    std::string id;
    std::optional<std::size_t> row;
  };
  const Case cases[] = {{"mod:/games/m0", 0},
                        {"mod:/games/m1999", 1999},
                        {"mod:/games/m7", 7},
                        {"", 2001},
                        {"mod:/games/m2000", std::nullopt},
                        {"mod:/games/m", std::nullopt},
                        {"MOD:/games/m1", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(list.row_of(c.id), c.row) << c.id;
  EXPECT_EQ(list.item(*list.row_of("mod:/games/m7")).name, "m");

  // Every case's id looked up at once, from a list that holds them in another order, one twice.
  std::vector<Item> looked_up;
  for (const Case& c : cases) looked_up.push_back(item_with_id(c.id, "x"));
  looked_up.push_back(item_with_id("mod:/games/m7", "again"));
  const std::vector<std::optional<std::size_t>> rows = list.rows_of_ids(ListedItems(looked_up));
  ASSERT_EQ(rows.size(), std::size(cases) + 1);
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(rows[i], cases[i].row) << cases[i].id;
  EXPECT_EQ(rows.back(), 7u);

  const ListedItems none;
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none.row_of(""), std::nullopt);
  EXPECT_TRUE(none.pick({}).empty());
  EXPECT_EQ(none.rows_of_ids(list), std::vector<std::optional<std::size_t>>(list.size()));
  EXPECT_TRUE(list.rows_of_ids(none).empty());
}

TEST(ListedItems, APickedPartHoldsItsRowsInTheOrderGivenAndOutlivesTheWholeList) {
  std::vector<Item> items;
  for (int i = 0; i < 10; ++i) items.push_back(world(i));
  ListedItems picked;
  {
    const ListedItems list(items);
    picked = list.pick({7, 2, 9});
  }
  ASSERT_EQ(picked.size(), 3u);
  EXPECT_EQ(picked.item(0), items[7]);
  EXPECT_EQ(picked.item(1), items[2]);
  EXPECT_EQ(picked.item(2), items[9]);
  EXPECT_EQ(picked.row_of(items[2].id), 1u);
  EXPECT_EQ(picked.row_of(items[3].id), std::nullopt);
}

// A list reordered in place (nothing else holds it) and one still shared with a copy, which keeps
// its own order; ids find their new rows in both, an id listed twice the first of them.
TEST(ListedItems, AReorderedListHoldsEveryRowInTheNewOrderAndLeavesCopiesAlone) {
  std::vector<Item> items;
  for (int i = 0; i < 9; ++i) items.push_back(world(i));
  items.push_back(item_with_id(world(1).id, "twin"));
  // Cycles of one, three and six rows; the twin moves before the row whose id it shares.
  const std::vector<std::size_t> order = {0, 9, 2, 1, 4, 5, 6, 7, 8, 3};
  const auto first_row_of = [&](const std::string& id) {
    std::size_t row = 0;
    while (items[order[row]].id != id) ++row;
    return row;
  };
  ASSERT_EQ(first_row_of(world(1).id), 1u);
  for (const bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "shared" : "alone");
    ListedItems list(items);
    ListedItems copy;
    if (shared) copy = list;
    const ListedItems reordered = std::move(list).reordered(order);
    ASSERT_EQ(reordered.size(), items.size());
    for (std::size_t row = 0; row < order.size(); ++row) {
      EXPECT_EQ(reordered.item(row), items[order[row]]) << row;
      EXPECT_EQ(reordered.row_of(items[order[row]].id), first_row_of(items[order[row]].id)) << row;
    }
    if (shared) {
      for (std::size_t row = 0; row < items.size(); ++row) EXPECT_EQ(copy.item(row), items[row]) << row;
    }
  }
}

TEST(ListedItems, BuildersJoinedInOrderGiveOneList) {
  ListedItems::Builder first;
  ListedItems::Builder second;
  for (int i = 0; i < 3; ++i) first.add(world(i));
  for (int i = 3; i < 5; ++i) second.add(world(i));
  first.append(std::move(second));
  const ListedItems list = std::move(first).finish();
  ASSERT_EQ(list.size(), 5u);
  for (std::size_t row = 0; row < 5; ++row) EXPECT_EQ(list.item(row), world(static_cast<int>(row)));
  EXPECT_EQ(list.row_of(world(4).id), 4u);
}

// What a list of worlds costs beyond its fixed part: the id and the name, nothing for the path, the
// folder, the root, the game directory, the owner and the status, which the item or its neighbour
// already holds.
TEST(ListedItems, TextsHeldElsewhereInTheItemOrByTheItemBeforeAreStoredOnce) {
  std::vector<Item> items;
  std::size_t own = 0;
  for (int i = 0; i < 1000; ++i) {
    items.push_back(world(i));
    items.back().name = "World " + std::to_string(i);
    own += items.back().id.size() + items.back().name.size();
  }
  ListedItems::Builder builder;
  for (const Item& item : items) builder.add(item);
  const std::size_t shared = world(0).ownership.size() + world(0).metadata_status.size() + world(0).source.size();
  EXPECT_LE(builder.text_bytes(), own + shared);
}

}  // namespace
}  // namespace larkspan::records
