/*
 * Stores small sets of items in a real index file and compares what the list query returns with
 * lists written out by hand. Search, filters and sort orders go through query_items; one larger
 * test also sets that result against query_listed_items and against rows stepped straight from the
 * SQL statement. Marks such as favourites, tags and opening times live in the annotations table,
 * so tests store the items first and then annotate them by id. The last tests cover damaged rows
 * and the totals of statistics.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "index/annotations.hpp"
#include "index/item_query.hpp"
#include "index/item_store.hpp"
#include "item_fixture.hpp"
#include "sql_helpers.hpp"

namespace larkspan::index {
namespace {

using records::ItemKind;
using testing::IndexTest;
using testing::make_item;
using testing::world;

using ItemList = IndexTest;

// A failed query gives "<error>" instead of an empty list, so it cannot pass for a case that
// expects no names.
std::vector<std::string> list_names(Index& index, const ItemQuery& query) {
  auto items = query_items(index, query);
  EXPECT_TRUE(items.ok()) << (items.ok() ? "" : items.error().message());
  return items.ok() ? testing::names(*items) : std::vector<std::string>{"<error>"};
}

// The ids of the list query's rows in the order SQLite's ORDER BY puts them.
std::vector<std::string> ids_in_sql_order(Index& index, const ItemQuery& query) {
  // This is the reference order for the big sorting test: the statement is stepped by hand, with
  // no sorting in the program. At the end of the rows, or at a failed step, the ids gathered so
  // far are returned; the EXPECT has by then recorded the failure.
  std::vector<std::string> ids;
  auto statement = prepare_list_query(index, query, ListOrder::Sorted);
  EXPECT_TRUE(statement.ok());
  if (!statement.ok()) return ids;
  for (;;) {
    auto stepped = statement->step();
    EXPECT_TRUE(stepped.ok());
    if (!stepped.ok() || *stepped != sql::StepResult::Row) return ids;
    records::Item item;
    EXPECT_TRUE(map_item_row(*statement, item).ok());
    ids.push_back(item.id);
  }
}

ItemQuery search(std::string text) {
  ItemQuery query;
  query.text = std::move(text);
  return query;
}

// The names come in pairs that a pattern search would confuse. Were "50%" taken as a LIKE pattern,
// it would also find "500 blocks", and "a_b" would also find "axb".
TEST_F(ItemList, SearchMatchesLiterallyAndIgnoresCaseInEveryScript) {
  store({world("/mc/saves/a", "50% done"), world("/mc/saves/b", "500 blocks"), world("/mc/saves/c", "a_b"),
         world("/mc/saves/d", "axb"), world("/mc/saves/e", "back\\slash"), world("/mc/saves/f", "Привет Мир"),
         world("/mc/saves/g", "Élan vital"), world("/mc/saves/h", "two  spaces")});
  struct Case {
    const char* text;
    std::vector<std::string> names;
  };
  // Spaces count exactly: "two  spaces" is found only with both of its spaces. The Cyrillic and
  // accented cases need more than SQLite's built-in case folding, which covers ASCII letters only.
  const Case cases[] = {
      {"50%", {"50% done"}},
      {"a_b", {"a_b"}},
      {"k\\s", {"back\\slash"}},
      {"ПРИВЕТ", {"Привет Мир"}},
      {"мир", {"Привет Мир"}},
      {"ÉLAN", {"Élan vital"}},
      {"élan", {"Élan vital"}},
      {"two  spaces", {"two  spaces"}},
      {"two spaces", {}},
      {"%", {"50% done"}},
      {"_", {"a_b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(list_names(index(), search(c.text)), c.names) << c.text;
  // An empty text is no filter, so all eight items are listed.
  EXPECT_EQ(list_names(index(), search("")).size(), 8u);
}

TEST_F(ItemList, SearchFindsTagsButNotAcrossTagsAndItemText) {
  auto a = world("/mc/saves/a", "Castle");
  auto b = world("/mc/saves/b", "Farm");
  store({a, b});
  ASSERT_TRUE(set_annotations(index(), a.id, false, {"Medieval"}).ok());
  EXPECT_EQ(list_names(index(), search("MEDIEVAL")), std::vector<std::string>{"Castle"});
  // Each word is found in the item or its tag, but a match may not run from one into the other, as
  // it would if both were simply joined with a space.
  EXPECT_TRUE(list_names(index(), search("castle medieval")).empty());
}

// The three items differ in kind, source, game directory and marks, so that each single filter
// picks out one of them.
TEST_F(ItemList, Filters) {
  auto a = world("/mc/saves/a", "A");
  a.game_dir = "/mc";
  auto b = make_item(ItemKind::Mod, "/mc/mods/b.jar", "B");
  b.source = "/other";
  auto c = make_item(ItemKind::DataPack, "/mc/saves/a/datapacks/c", "C");
  store({a, b, c});
  // The tag has stray spaces and a capital on purpose. The query "  BUILDING " must still find it,
  // yet not B's "building blocks": a tag is compared whole, unlike the search text.
  ASSERT_TRUE(set_annotations(index(), a.id, true, {" Building  "}).ok());
  ASSERT_TRUE(set_annotations(index(), b.id, false, {"building blocks"}).ok());
  ASSERT_TRUE(mark_opened(index(), c.id).ok());

  struct Case {
    const char* name;
    ItemQuery query;
    std::vector<std::string> names;
  };
  // Starts from a default query, so each case changes one field and leaves the other filters off.
  auto with = [](auto change) {
    ItemQuery query;
    change(query);
    return query;
  };
  // A kind outside the known ones, such as 7 or 255, lists everything, whereas a tag made only of
  // spaces matches nothing and does not switch the filter off.
  const Case cases[] = {
      {"kind world", with([](ItemQuery& q) { q.kind = 0; }), {"A"}},
      {"kind data pack", with([](ItemQuery& q) { q.kind = 6; }), {"C"}},
      {"kind 7 is all", with([](ItemQuery& q) { q.kind = 7; }), {"A", "B", "C"}},
      {"kind 255 is all", with([](ItemQuery& q) { q.kind = 255; }), {"A", "B", "C"}},
      {"game dir", with([](ItemQuery& q) { q.game_dir = "/mc"; }), {"A"}},
      {"source", with([](ItemQuery& q) { q.source = "/other"; }), {"B"}},
      {"tag in capitals with spaces", with([](ItemQuery& q) { q.tag = "  BUILDING "; }), {"A"}},
      {"tag of spaces only", with([](ItemQuery& q) { q.tag = "   "; }), {}},
      {"favourites only", with([](ItemQuery& q) { q.favourites_only = true; }), {"A"}},
      {"recent only", with([](ItemQuery& q) { q.recent_only = true; }), {"C"}},
  };
  for (const Case& c : cases) EXPECT_EQ(list_names(index(), c.query), c.names) << c.name;
}

TEST_F(ItemList, SortOrders) {
  auto item = [](const char* path, const char* name, std::optional<uint64_t> size, std::optional<int64_t> time,
                 const char* ownership) {
    auto w = world(path, name);
    w.size = size;
    w.modified_ms = time;
    w.ownership = ownership;
    return w;
  };
  // Item 2 has neither size nor time and must come last in both directions: sizes 30, none, 10, 20
  // give 3, 4, 1, 2 ascending and 1, 4, 3, 2 descending. The owners "abc" and "Abc" compare equal,
  // as do "Zed" and "zed", and each pair comes out in id order.
  store({item("/mc/saves/1", "beta", 30, 300, "Zed"), item("/mc/saves/2", "Alpha", std::nullopt, std::nullopt, "abc"),
         item("/mc/saves/3", "alpha", 10, 100, "Abc"), item("/mc/saves/4", "gamma", 20, 200, "zed")});
  ASSERT_TRUE(mark_opened(index(), "world:/mc/saves/4").ok());
  // Fixed times replace the stamp, so the order does not hang on the clock. An UPDATE changes only
  // rows that exist, hence mark_opened goes first.
  testing::exec(index(), "UPDATE annotations SET last_opened_ms=1000 WHERE item_id='world:/mc/saves/4'");
  ASSERT_TRUE(mark_opened(index(), "world:/mc/saves/1").ok());
  testing::exec(index(), "UPDATE annotations SET last_opened_ms=2000 WHERE item_id='world:/mc/saves/1'");

  struct Case {
    ItemSort sort;
    std::vector<std::string> paths;
  };
  const Case cases[] = {
      {ItemSort::Name, {"2", "3", "1", "4"}},  // Alpha and alpha are equal: the smaller id first
      {ItemSort::SizeDescending, {"1", "4", "3", "2"}},
      {ItemSort::SizeAscending, {"3", "4", "1", "2"}},
      {ItemSort::TimeDescending, {"1", "4", "3", "2"}},
      {ItemSort::TimeAscending, {"3", "4", "1", "2"}},
      {ItemSort::Ownership, {"2", "3", "1", "4"}},
      {ItemSort::RecentlyOpened, {"1", "4", "2", "3"}},  // never opened: by id
  };
  for (const Case& c : cases) {
    ItemQuery query;
    query.sort = c.sort;
    auto items = query_items(index(), query);
    ASSERT_TRUE(items.ok());
    std::vector<std::string> paths;
    for (const auto& i : *items) paths.push_back(i.path.filename().string());
    EXPECT_EQ(paths, c.paths) << "sort " << static_cast<int>(c.sort);
  }
}

// The window's list and the whole records are read in the table's order and sorted in the program;
// both must come out exactly as SQLite's ORDER BY puts the same rows, whatever the texts and numbers hold.
TEST_F(ItemList, TheListedOrderIsTheQuerysOrderForEverySortAndKind) {
  using namespace std::string_literals;
  // Texts where a hand-written comparison easily departs from SQLite's NOCASE: it folds ASCII
  // letters only, and '[' and '_' lie between the capitals and the small letters, so folding to
  // capitals instead would move them. The s suffix keeps the bytes after a NUL, which a plain
  // literal would lose.
  const std::string names[] = {"alpha", "Alpha", "ALPHA", "World 100", "World 1000", "World 10", "Ébène", "éclair",
                               "世界", "", "a", "A longer name sharing sixteen", "A longer name sharing sixteen bytes",
                               "zz\x01", "[bracket", "a\x7f", "A_", "Zz", "z_",
                               // SQLite compares no further than a NUL byte both hold at the same place.
                               "a\0x"s, "A\0y"s, "a\0"s, "a\0xy"s};
  const char* owners[] = {"共享目录 / 根目录文件", "Instance B", "instance b", "instance a"};
  // UINT64_MAX does not fit SQLite's signed 64-bit integers, and 9223372036854775807 is the
  // largest that does. The repeated 5 here and 7 below add ties.
  const std::optional<uint64_t> sizes[] = {std::nullopt, 0, 5, 5, UINT64_MAX, 9223372036854775807ULL, 42};
  const std::optional<int64_t> times[] = {std::nullopt, INT64_MIN, -1, 0, 7, 7, INT64_MAX, -INT64_MAX};
  std::vector<records::Item> items;
  for (int i = 0; i < 150; ++i) {
    const ItemKind kind = i % 3 == 0 ? ItemKind::Mod : ItemKind::World;
    const std::string folder = kind == ItemKind::Mod ? "/mc/mods/i" : "/mc/saves/i";
    // 37 and 150 share no factor, so each folder number occurs once (0, 37, 74, 111, 148, 35,
    // ...). Ids stay unique, so no upsert replaces another row, and the order of storing differs
    // from the order of ids.
    auto item = make_item(kind, folder + std::to_string((i * 37) % 150), names[i % std::size(names)]);
    item.size = sizes[i % std::size(sizes)];
    item.ownership = owners[i % std::size(owners)];
    // Rows end up with both times, one or neither: item 4 has both, item 8 only the played time,
    // item 1 only the modified time and item 0 none.
    if (i % 4 == 0) item.last_played_ms = times[(i / 4) % std::size(times)];
    item.modified_ms = times[i % std::size(times)];
    items.push_back(item);
  }
  store(items);
  // Every fifth item is opened, 30 in all, with ten each at 0, 1000 and 2000. This gives ties
  // among the opened rows and leaves 120 never opened.
  for (int i = 0; i < 150; i += 5) {
    ASSERT_TRUE(mark_opened(index(), items[i].id).ok());
    const std::string stamp = "UPDATE annotations SET last_opened_ms=" + std::to_string((i % 3) * 1000) +
                              " WHERE item_id='" + items[i].id + "'";
    testing::exec(index(), stamp.c_str());
  }
  for (uint8_t kind : {kAllKinds, static_cast<uint8_t>(ItemKind::Mod), static_cast<uint8_t>(ItemKind::World)}) {
    for (uint8_t sort = 0; sort < 8; ++sort) {  // 7 is no order: the query takes it as the name order
      ItemQuery query;
      query.kind = kind;
      query.sort = static_cast<ItemSort>(sort);
      auto sorted = query_items(index(), query);
      auto listed = query_listed_items(index(), query);
      ASSERT_TRUE(sorted.ok() && listed.ok());
      std::vector<std::string> expected;
      for (const auto& item : *sorted) expected.push_back(item.id);
      // query_items is held to the SQL order first, then the window's list to query_items, so a
      // failure shows which of the two went astray.
      EXPECT_EQ(expected, ids_in_sql_order(index(), query)) << "kind " << int(kind) << " sort " << int(sort);
      std::vector<std::string> got;
      for (std::size_t row = 0; row < listed->size(); ++row) got.emplace_back(listed->id(row));
      // Every third item is a mod, 50 of 150. The count also catches lists that agree only because
      // they lack the same rows.
      EXPECT_EQ(got.size(), kind == kAllKinds ? 150u : kind == static_cast<uint8_t>(ItemKind::Mod) ? 50u : 100u);
      EXPECT_EQ(got, expected) << "kind " << int(kind) << " sort " << int(sort);
    }
  }
}

TEST_F(ItemList, RowsCarryTheirMarksAndOfflineState) {
  auto a = world("/mc/saves/a");
  a.available = false;
  store({a});
  ASSERT_TRUE(set_annotations(index(), a.id, true, {"x", "y"}).ok());
  ASSERT_TRUE(mark_opened(index(), a.id).ok());
  auto items = query_items(index(), ItemQuery{});
  ASSERT_TRUE(items.ok());
  ASSERT_EQ(items->size(), 1u);
  EXPECT_FALSE(items->front().available);
  EXPECT_TRUE(items->front().favorite);
  EXPECT_EQ(items->front().tags, (std::vector<std::string>{"x", "y"}));
  EXPECT_TRUE(items->front().last_opened_ms.has_value());
  // Reading one item by id must give the same record as the list, marks included.
  EXPECT_EQ(*get_item(index(), a.id), items->front());

  // An unknown id is not an error: the call succeeds with an empty optional.
  auto missing = get_item(index(), "world:/none");
  ASSERT_TRUE(missing.ok());
  EXPECT_FALSE(missing->has_value());
}

TEST_F(ItemList, ADamagedRowIsLeftOutOfListsButReportedForItself) {
  store({world("/mc/saves/a", "A"), world("/mc/saves/b", "B"), world("/mc/saves/c", "C"), world("/mc/saves/d", "D")});
  // Three kinds of damage: an id that is a number, text after the end of the JSON, and tags that
  // are an object instead of an array. The last spoils only the annotation, yet it takes its item
  // out of the list too.
  testing::exec(index(), "UPDATE items SET json='{\"id\":1}' WHERE id='world:/mc/saves/b'");
  testing::exec(index(), "UPDATE items SET json=json||' x' WHERE id='world:/mc/saves/c'");
  testing::exec(index(), "INSERT INTO annotations(item_id,tags_json) VALUES('world:/mc/saves/d','{}')");

  EXPECT_EQ(list_names(index(), ItemQuery{}), std::vector<std::string>{"A"});

  for (const char* id : {"world:/mc/saves/b", "world:/mc/saves/c", "world:/mc/saves/d"}) {
    auto item = get_item(index(), id);
    ASSERT_FALSE(item.ok()) << id;
    // The message must give the place in the JSON where reading failed.
    EXPECT_NE(item.error().message().find(" at line 1 column "), std::string::npos) << item.error().message();
  }
  // Damaged rows still count here: four worlds, although the list shows one.
  auto stats = statistics(index());
  ASSERT_TRUE(stats.ok());
  EXPECT_EQ(stats->worlds, 4);
}

TEST_F(ItemList, Statistics) {
  // An empty table gives the default value, not an error.
  auto empty = statistics(index());
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(*empty, IndexStatistics{});

  auto w1 = world("/mc/saves/1");
  w1.size = 100;
  auto w2 = world("/mc/saves/2");
  w2.size = 23;
  w2.available = false;
  auto w3 = world("/mc/saves/3");
  store({w1, w2, w3, make_item(ItemKind::Version, "/mc/versions/v"), make_item(ItemKind::Instance, "/mc"),
         make_item(ItemKind::ResourcePack, "/mc/resourcepacks/r"), make_item(ItemKind::Mod, "/mc/mods/m1"),
         make_item(ItemKind::Mod, "/mc/mods/m2"), make_item(ItemKind::ShaderPack, "/mc/shaderpacks/s")});
  auto stats = statistics(index());
  ASSERT_TRUE(stats.ok());
  // The unavailable world counts among the 3 worlds and its size is in the total: 100 + 23 = 123.
  // The third world has no size and adds nothing.
  EXPECT_EQ(*stats, (IndexStatistics{3, 1, 1, 123, 1, 2, 1, 0}));
}

}  // namespace
}  // namespace larkspan::index
