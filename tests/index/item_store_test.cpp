/*
 * Checks how rows of the items table are written, marked offline and deleted, by calling the store
 * functions on a test database and reading columns back with plain SQL. Batches go through
 * store_items, which leaves an existing row's content alone, while upsert_item replaces it. A
 * generation number ties a row to the refresh that last confirmed it: marking a source offline
 * resets it to 0, and delete_stale_items uses it to pick the rows to remove. Favorites and tags
 * live in separate annotation tables, so several tests check that rewriting or deleting items
 * neither changes them nor copies them into the stored JSON.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <limits>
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
using testing::column_texts;
using testing::IndexTest;
using testing::single_text;
using testing::world;

using ItemStore = IndexTest;

// An empty batch is a valid no-op: it reports success and adds no row.
TEST_F(ItemStore, StoringAnEmptyBatchSucceeds) {
  auto status = store_items(index(), {}, 7);
  EXPECT_TRUE(status.ok());
  EXPECT_EQ(single_text(index(), "SELECT COUNT(*) FROM items"), "0");
}

// A row that already exists keeps its JSON and its available flag when a batch brings the same id;
// its generation alone moves, here from 1 to 2. B has no row yet and is inserted whole, as
// available.
TEST_F(ItemStore, ABatchOnlyAdvancesTheGenerationOfExistingRows) {
  auto stored = world("/mc/saves/A");
  stored.available = false;
  stored.metadata_status = "old status";
  store({stored}, 1);
  // Saved before the second batch so that the whole JSON can be compared: a store that rewrote the
  // row would replace "old status" with the empty one.
  const std::string json_before = single_text(index(), "SELECT json FROM items");

  auto rediscovered = world("/mc/saves/A");  // fresh from discovery: available, empty status
  auto added = world("/mc/saves/B");
  ASSERT_TRUE(store_items(index(), {rediscovered, added}, 2).ok());

  EXPECT_EQ(column_texts(index(), "SELECT id||' '||generation||' '||available FROM items ORDER BY id"),
            (std::vector<std::string>{"world:/mc/saves/A 2 0", "world:/mc/saves/B 2 1"}));
  EXPECT_EQ(single_text(index(), "SELECT json FROM items WHERE id='world:/mc/saves/A'"), json_before);
}

TEST_F(ItemStore, AFailingBatchLeavesTheTableAsItWas) {
  store({world("/mc/saves/Kept")}, 1);
  // The writable item comes first in the batch, so finding no row for New afterwards shows that
  // work done before the failure was undone too.
  auto good = world("/mc/saves/New");
  auto unwritable = world("/mc/saves/Bad");
  unwritable.icon = std::filesystem::path("/mc/saves/Bad/\xff.png");  // not UTF-8: cannot go into JSON
  auto status = store_items(index(), {good, unwritable}, 2);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(), "path contains invalid UTF-8 characters");
  EXPECT_EQ(column_texts(index(), "SELECT id||' '||generation FROM items"),
            (std::vector<std::string>{"world:/mc/saves/Kept 1"}));
  // The connection is usable again: the transaction was rolled back, not left open.
  EXPECT_TRUE(store_items(index(), {good}, 3).ok());
}

// Batches long enough to be written in several encoded parts, into an empty table and into one with
// rows: every row is written once, an item with a row keeps it, and of two items with one id the first
// is the one stored.
TEST_F(ItemStore, LargeBatchesWithRepeatedIdsMatchARowByRowStore) {
  std::vector<records::Item> first;
  for (int i = 0; i < 300; ++i) first.push_back(world("/mc/saves/W" + std::to_string(i), "first " + std::to_string(i)));
  first.push_back(world("/mc/saves/W7", "repeated 7"));
  ASSERT_TRUE(store_items(index(), first, 1).ok());
  EXPECT_EQ(single_text(index(), "SELECT COUNT(*)||' '||MIN(generation)||' '||MAX(generation) FROM items"), "300 1 1");
  EXPECT_EQ(single_text(index(), "SELECT name FROM items WHERE id='world:/mc/saves/W7'"), "first 7");

  // W150 to W299 already have rows, W300 to W449 do not. The batch moves 150 rows to generation 2
  // and adds 150 more, giving 300, while W0 to W149 stay at generation 1.
  std::vector<records::Item> second;
  for (int i = 150; i < 450; ++i)
    second.push_back(world("/mc/saves/W" + std::to_string(i), "second " + std::to_string(i)));
  second.push_back(world("/mc/saves/W400", "repeated 400"));
  ASSERT_TRUE(store_items(index(), second, 2).ok());
  EXPECT_EQ(column_texts(index(),
                         "SELECT generation||' '||COUNT(*) FROM items GROUP BY generation ORDER BY generation"),
            (std::vector<std::string>{"1 150", "2 300"}));
  EXPECT_EQ(column_texts(index(),
                         "SELECT name FROM items WHERE id IN ('world:/mc/saves/W200','world:/mc/saves/W400') "
                         "ORDER BY id"),
            (std::vector<std::string>{"first 200", "second 400"}));
  // The name column and the JSON of a row have to come from the same item; a row that paired one
  // item's name with another's JSON would be counted here.
  EXPECT_EQ(single_text(index(), "SELECT COUNT(*) FROM items WHERE json NOT LIKE '%'||name||'%'"), "0");
}

TEST_F(ItemStore, AnUnwritableItemDeepInALargeBatchRollsItAllBack) {
  std::vector<records::Item> items;
  for (int i = 0; i < 500; ++i) items.push_back(world("/mc/saves/W" + std::to_string(i)));
  // 431 writable items precede this one and 68 follow, so the failure comes well into the batch,
  // and the count of 0 shows that none of the earlier ones stayed.
  items[431].icon = std::filesystem::path("/mc/saves/W431/\xff.png");
  auto status = store_items(index(), items, 1);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(), "path contains invalid UTF-8 characters");
  EXPECT_EQ(single_text(index(), "SELECT COUNT(*) FROM items"), "0");
}

// The size column is capped at the largest signed 64-bit integer, since SQLite integers go no
// higher. time_ms takes last_played_ms when it is present, else modified_ms, else NULL.
TEST_F(ItemStore, ColumnsDerivedFromTheItem) {
  struct Case {
    const char* name;
    std::optional<uint64_t> size;
    std::optional<int64_t> last_played, modified;
    // Expected column values as text, with "NULL" for an SQL NULL.
    const char* size_column;
    const char* time_column;
  };
  const Case cases[] = {
      {"largest size", std::numeric_limits<uint64_t>::max(), std::nullopt, std::nullopt, "9223372036854775807", "NULL"},
      {"both times", 10, 111, 222, "10", "111"},
      {"only modified", std::nullopt, std::nullopt, 222, "NULL", "222"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The id is the same in every case and upsert_item replaces the row, so the table holds one
    // row and the queries below need no WHERE.
    auto item = world("/mc/saves/W");
    item.size = c.size;
    item.last_played_ms = c.last_played;
    item.modified_ms = c.modified;
    ASSERT_TRUE(upsert_item(index(), item, 1).ok());
    EXPECT_EQ(single_text(index(), "SELECT size FROM items"), c.size_column);
    EXPECT_EQ(single_text(index(), "SELECT time_ms FROM items"), c.time_column);
    auto back = get_item(index(), item.id);
    ASSERT_TRUE(back.ok() && back->has_value());
    EXPECT_EQ((*back)->size, c.size);  // the JSON keeps the unlimited size
  }
}

TEST_F(ItemStore, SearchTextKeepsTheSeparatorsOfAbsentParts) {
  // The result has eight spaces: one inside the name, four between the five parts that are
  // present, and three at the end for absent ones. The Ö is lowered as well, so folding is not
  // limited to ASCII.
  auto bare = world("/mc/saves/Wörld", "Mein WÖRLD");
  EXPECT_EQ(item_search_text(bare), "mein wörld wörld /mc/saves/wörld /mc 未识别实例   ");  // seven separators in all

  auto mod = testing::make_item(ItemKind::Mod, "/mc/mods/a.jar", "Sodium");
  mod.version_id = "1.20.1-Fabric";
  mod.game_version = "1.20.1";
  mod.loader = "fabric";  // not searched
  // The missing second field leaves two spaces in a row between "rendering" and "0.5". The
  // "fabric" near the end comes from the list given here, not from mod.loader, and the icon name
  // does not enter the text.
  mod.content = records::ContentMetadata{"Fast RENDERING", std::nullopt,       "0.5",     {"JellySquid", "Other"},
                                         {"Fabric"},       {"minecraft 1.20"}, "icon.png"};
  EXPECT_EQ(item_search_text(mod),
            "sodium a.jar /mc/mods/a.jar /mc 未识别实例 1.20.1-fabric 1.20.1 fast rendering  0.5 jellysquid other "
            "fabric minecraft 1.20");
}

TEST_F(ItemStore, StoredJsonNeverHoldsTheMarks) {
  auto item = world("/mc/saves/Fav");
  store({item});
  // The annotation tables get the tag x, while the item passed to upsert_item below carries the
  // tags a and b. The upsert must ignore the item's own marks, so the tables still read x at the
  // end.
  ASSERT_TRUE(set_annotations(index(), item.id, true, {"x"}).ok());
  item.favorite = true;
  item.tags = {"a", "b"};
  item.last_opened_ms = 5;
  ASSERT_TRUE(upsert_item(index(), item, 2).ok());
  const std::string json = single_text(index(), "SELECT json FROM items");
  // The searched text ends with the closing brace, so these three fields come last in the JSON and
  // hold their defaults in spite of the values set on the item.
  EXPECT_NE(json.find("\"favorite\":false,\"tags\":[],\"last_opened_ms\":null}"), std::string::npos) << json;
  EXPECT_EQ(single_text(index(), "SELECT favorite||tags_json FROM annotations"), "1[\"x\"]");
}

TEST_F(ItemStore, OfflineSourcesBecomeCachedRows) {
  // A source without rows is not an error.
  EXPECT_TRUE(mark_source_offline(index(), "/nothing").ok());

  auto a = world("/mc/saves/A");
  a.metadata_status = "read";
  auto other = world("/other/saves/B");
  other.source = "/other";
  store({a, other}, 9);
  ASSERT_TRUE(set_annotations(index(), a.id, true, {"kept"}).ok());
  ASSERT_TRUE(mark_source_offline(index(), "/mc").ok());

  // Marking is limited to the given source: A becomes unavailable at generation 0, while B from
  // /other keeps its flag and its generation 9.
  EXPECT_EQ(column_texts(index(), "SELECT id||' '||available||' '||generation FROM items ORDER BY id"),
            (std::vector<std::string>{"world:/mc/saves/A 0 0", "world:/other/saves/B 1 9"}));
  auto back = get_item(index(), a.id);
  ASSERT_TRUE(back.ok() && back->has_value());
  EXPECT_FALSE((*back)->available);
  EXPECT_EQ((*back)->metadata_status, "缓存条目：来源目录不可访问；保留历史索引，重新连接后刷新");
  EXPECT_TRUE((*back)->favorite);  // the marks stay in their own table
  // The row's own JSON must still hold the default marks after the marking, even though get_item
  // has just returned the item as a favorite.
  EXPECT_EQ(single_text(index(), "SELECT json FROM items WHERE id='world:/mc/saves/A'")
                    .find("\"favorite\":false,\"tags\":[]") != std::string::npos,
            true);

  // A later full refresh of the source removes every row it did not confirm, generation 0 included.
  store({world("/mc/saves/C")}, 10);
  // B is at generation 9, not 10, but survives because the delete is limited to rows of /mc.
  ASSERT_TRUE(delete_stale_items(index(), "/mc", 10).ok());
  EXPECT_EQ(column_texts(index(), "SELECT id FROM items ORDER BY id"),
            (std::vector<std::string>{"world:/mc/saves/C", "world:/other/saves/B"}));
}

TEST_F(ItemStore, MarkingASourceOfflineRewritesOnlyRowsNotYetMarked) {
  std::vector<records::Item> rows;
  for (int i = 0; i < 1100; ++i) rows.push_back(world("/mc/saves/W" + std::to_string(i)));
  // This row is unavailable but still at generation 4, so it does not count as marked. Going by
  // the available flag alone would skip it and leave "missing" as its status.
  rows[0].available = false;  // gone from its folder, as the size walk leaves it
  rows[0].metadata_status = "missing";
  store(rows, 4);
  ASSERT_TRUE(mark_source_offline(index(), "/mc").ok());
  EXPECT_EQ(single_text(index(), "SELECT COUNT(*) FROM items WHERE available=0 AND generation=0"), "1100");
  auto first = get_item(index(), rows[0].id);
  ASSERT_TRUE(first.ok() && first->has_value());
  EXPECT_EQ((*first)->metadata_status, "缓存条目：来源目录不可访问；保留历史索引，重新连接后刷新");

  // A row already marked is left as it is; one confirmed again by a refresh is marked again.
  ASSERT_TRUE(index()
                  .connection()
                  .exec("UPDATE items SET name='untouched' WHERE id='world:/mc/saves/W5';"
                        "UPDATE items SET generation=6 WHERE id='world:/mc/saves/W6';")
                  .ok());
  // W5 is unavailable at generation 0 and is skipped, so the name set directly in the table
  // survives. W6 is unavailable too, but its generation 6 shows that it needs marking, and it goes
  // back to 0.
  ASSERT_TRUE(mark_source_offline(index(), "/mc").ok());
  EXPECT_EQ(single_text(index(), "SELECT name FROM items WHERE id='world:/mc/saves/W5'"), "untouched");
  EXPECT_EQ(single_text(index(), "SELECT generation||name FROM items WHERE id='world:/mc/saves/W6'"), "0W6");
}

TEST_F(ItemStore, ADamagedRowDoesNotStopMarkingItsSourceOffline) {
  store({world("/mc/saves/A"), world("/mc/saves/B"), world("/mc/saves/C")});
  // The appended text makes B's JSON invalid. B is left as it was, still available, and the call
  // succeeds for the other rows.
  testing::exec(index(), "UPDATE items SET json=json||' x' WHERE id='world:/mc/saves/B'");
  // C's own JSON is intact and just its tags are unreadable, an object where a list is expected.
  // Marking does not depend on them, so C does go offline.
  testing::exec(index(), "INSERT INTO annotations(item_id,tags_json) VALUES('world:/mc/saves/C','{}')");
  ASSERT_TRUE(mark_source_offline(index(), "/mc").ok());
  EXPECT_EQ(column_texts(index(), "SELECT id||' '||available FROM items ORDER BY id"),
            (std::vector<std::string>{"world:/mc/saves/A 0", "world:/mc/saves/B 1", "world:/mc/saves/C 0"}));
}

TEST_F(ItemStore, DeletingRowsLeavesTheMarks) {
  auto a = world("/mc/saves/A");
  auto b = world("/mc/saves/B");
  auto c = world("/other/saves/C");
  c.source = "/other";
  store({a, b, c});
  ASSERT_TRUE(set_annotations(index(), a.id, true, {"t"}).ok());

  // An id without a row may stand beside a real one: it is passed over, and the real one is still
  // deleted.
  EXPECT_TRUE(delete_items(index(), {a.id, "world:/no/such"}).ok());
  EXPECT_TRUE(delete_source_items(index(), "/other").ok());
  EXPECT_EQ(column_texts(index(), "SELECT id FROM items"), (std::vector<std::string>{b.id}));
  // Both the annotation row and its entry in the per-tag table outlive the deleted item.
  EXPECT_EQ(single_text(index(), "SELECT item_id FROM annotations"), a.id);
  EXPECT_EQ(single_text(index(), "SELECT tag FROM annotation_tags"), "t");
}

// A long delete goes in short transactions, so that another writer is let in between them: each of
// the three deletes of 2,500 rows commits at least three times, and deletes exactly its rows.
TEST_F(ItemStore, LongDeletesCommitInChunks) {
  // The source is set on the item as well as in its path, because the deletes select by source.
  // The ASSERT inside leaves just the lambda, not the test.
  const auto fill = [&](const std::string& source, int count, int64_t generation) {
    std::vector<records::Item> items;
    for (int i = 0; i < count; ++i) {
      records::Item item = world(source + "/saves/W" + std::to_string(i));
      item.source = source;
      items.push_back(std::move(item));
    }
    ASSERT_TRUE(store_items(index(), items, generation).ok());
  };
  int commits = 0;
  // SQLite calls this hook for each commit on the connection. Returning 0 lets the commit go
  // through; a nonzero value would turn it into a rollback.
  sqlite3_commit_hook(
      index().connection().handle(),
      [](void* counter) {
        ++*static_cast<int*>(counter);
        return 0;
      },
      &commits);
  const auto count = [&](const char* sql) { return single_text(index(), sql); };

  fill("/mc", 2500, 1);
  // W0 to W2 have rows already, so storing them again moves them to generation 2 and leaves 2,497
  // stale rows to delete.
  fill("/mc", 3, 2);  // rows of the new generation: three of the same ids, and nothing else
  fill("/kept", 2, 1);
  // fill commits as well, so the counter is cleared right before each delete. A delete done in one
  // transaction would count 1.
  commits = 0;
  ASSERT_TRUE(delete_stale_items(index(), "/mc", 2).ok());
  EXPECT_GE(commits, 3);
  EXPECT_EQ(count("SELECT COUNT(*) FROM items WHERE source='/mc'"), "3");
  EXPECT_EQ(count("SELECT COUNT(*) FROM items WHERE source='/kept'"), "2");

  fill("/other", 2500, 1);
  commits = 0;
  ASSERT_TRUE(delete_source_items(index(), "/other").ok());
  EXPECT_GE(commits, 3);
  // The five rows left are the three of /mc and the two of /kept.
  EXPECT_EQ(count("SELECT COUNT(*) FROM items"), "5");

  fill("/gone", 2500, 1);
  std::vector<std::string> ids = column_texts(index(), "SELECT id FROM items WHERE source='/gone'");
  ids.push_back("world:/no/such");
  commits = 0;
  ASSERT_TRUE(delete_items(index(), ids).ok());
  EXPECT_GE(commits, 3);
  EXPECT_EQ(count("SELECT COUNT(*) FROM items"), "5");
  // The hook holds the address of the local counter, so it is removed before that variable goes
  // out of scope.
  sqlite3_commit_hook(index().connection().handle(), nullptr, nullptr);
}

// Marks can outlive their item, so existence is decided by the items table alone: an annotation
// row for the id is not enough, and the error names the id asked for.
TEST_F(ItemStore, ExistenceIgnoresAnnotationRows) {
  testing::exec(index(), "INSERT INTO annotations(item_id,favorite) VALUES('world:/gone',1)");
  auto status = item_exists(index(), "world:/gone");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(), "索引条目不存在：world:/gone");
  store({world("/mc/saves/A")});
  EXPECT_TRUE(item_exists(index(), "world:/mc/saves/A").ok());
}

}  // namespace
}  // namespace larkspan::index
