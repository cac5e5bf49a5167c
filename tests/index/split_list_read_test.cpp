// The window's list read in parts by the index's helpers: the same list as one statement reads, and
// never a list that mixes two committed states of the index.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "index/annotations.hpp"
#include "index/item_query.hpp"
#include "index/split_list_read.hpp"
#include "item_fixture.hpp"
#include "sql_helpers.hpp"

namespace larkspan::index {
namespace {

using records::ItemKind;
using testing::IndexTest;
using testing::make_item;

// Reads in parts whatever the table's size, and counts the ranges the helpers read.
struct CountedSplit {
  std::atomic<int> ranges{0};
  SplitHooks hooks{[this](std::size_t) { ++ranges; }, {}};
  SplitOptions options{1, &hooks};
};

std::vector<std::string> ids_of(const records::ListedItems& list) {
  std::vector<std::string> ids;
  for (std::size_t row = 0; row < list.size(); ++row) ids.emplace_back(list.id(row));
  return ids;
}

class SplitListRead : public IndexTest {
 protected:
  // `count` items of three kinds, some marked, with names and sizes in no particular order.
  void store_items(int count) {
    std::vector<records::Item> items;
    for (int i = 0; i < count; ++i) {
      const ItemKind kind = i % 5 == 0 ? ItemKind::Mod : i % 7 == 0 ? ItemKind::ResourcePack : ItemKind::World;
      auto item = make_item(kind, "/mc/x/item-" + std::to_string((i * 37) % count), "Item " + std::to_string(i % 50));
      item.size = static_cast<uint64_t>((i * 13) % 17);
      item.game_dir = i % 3 == 0 ? std::optional<std::filesystem::path>("/mc") : std::nullopt;
      if (i % 4 == 0) item.source = "/other";
      items.push_back(item);
    }
    store(items);
    for (int i = 0; i < count; i += 6) {
      ASSERT_TRUE(set_annotations(index(), items[i].id, i % 12 == 0, {i % 18 == 0 ? "Red" : "blue 9"}).ok());
    }
    for (int i = 0; i < count; i += 10) ASSERT_TRUE(mark_opened(index(), items[i].id).ok());
  }
};

TEST_F(SplitListRead, ReadsTheListOneStatementReads) {
  store_items(400);
  auto with = [](auto change) {
    ItemQuery query;
    change(query);
    return query;
  };
  const std::pair<const char*, ItemQuery> cases[] = {
      {"everything by name", ItemQuery{}},
      {"a search", with([](ItemQuery& q) { q.text = "9"; })},
      {"a search that finds tags", with([](ItemQuery& q) { q.text = "BLUE 9"; })},
      {"worlds by size", with([](ItemQuery& q) {
         q.kind = 0;
         q.sort = ItemSort::SizeDescending;
       })},
      {"worlds, a search", with([](ItemQuery& q) {
         q.kind = 0;
         q.text = "1";
       })},
      {"game directory, by owner", with([](ItemQuery& q) {
         q.game_dir = "/mc";
         q.sort = ItemSort::Ownership;
       })},
      {"source", with([](ItemQuery& q) { q.source = "/other"; })},
      {"tag", with([](ItemQuery& q) { q.tag = " red "; })},
      {"favourites", with([](ItemQuery& q) { q.favourites_only = true; })},
      {"recently opened", with([](ItemQuery& q) {
         q.recent_only = true;
         q.sort = ItemSort::RecentlyOpened;
       })},
      {"nothing matches", with([](ItemQuery& q) { q.text = "no such text"; })},
  };
  for (const auto& [name, query] : cases) {
    CountedSplit split;
    auto parts = read_listed_items(index(), query, {}, split.options);
    auto whole = query_listed_items(index(), query);
    ASSERT_TRUE(parts.ok() && whole.ok()) << name;
    EXPECT_GT(split.ranges.load(), 1) << name << ": read in parts";
    EXPECT_EQ(ids_of(*parts), ids_of(*whole)) << name;
    EXPECT_EQ(parts->to_items(), whole->to_items()) << name;
  }
  // The parts' rows merged into every order, ties and all.
  for (const ItemSort sort : {ItemSort::Name, ItemSort::SizeDescending, ItemSort::SizeAscending, ItemSort::TimeDescending,
                              ItemSort::TimeAscending, ItemSort::Ownership, ItemSort::RecentlyOpened}) {
    ItemQuery query;
    query.sort = sort;
    CountedSplit split;
    auto parts = read_listed_items(index(), query, {}, split.options);
    auto whole = query_listed_items(index(), query);
    ASSERT_TRUE(parts.ok() && whole.ok());
    EXPECT_EQ(ids_of(*parts), ids_of(*whole)) << "sort " << static_cast<int>(sort);
  }
}

TEST_F(SplitListRead, AShortListOrOneOfASmallKindIsReadWhole) {
  store_items(400);
  ItemQuery mods;
  mods.kind = static_cast<uint8_t>(ItemKind::Mod);  // one row in five
  ItemQuery packs;
  packs.kind = static_cast<uint8_t>(ItemKind::ResourcePack);  // about one row in nine
  const std::pair<ItemQuery, std::size_t> cases[] = {{ItemQuery{}, 1000}, {mods, 1}, {packs, 1}};
  for (const auto& [query, least_rows] : cases) {
    std::atomic<int> ranges{0};
    SplitHooks hooks{[&](std::size_t) { ++ranges; }, {}};
    auto list = read_listed_items(index(), query, {}, SplitOptions{least_rows, &hooks});
    auto whole = query_listed_items(index(), query);
    ASSERT_TRUE(list.ok() && whole.ok());
    EXPECT_EQ(ranges.load(), 0) << "kind " << int(query.kind) << ", split from " << least_rows << " rows";
    EXPECT_EQ(ids_of(*list), ids_of(*whole));
  }
}

// Inside a transaction the connection sees its own uncommitted rows, which no helper can see.
TEST_F(SplitListRead, ATransactionOfTheIndexsConnectionIsReadWholeWithItsOwnRows) {
  store_items(100);
  testing::exec(index(), "BEGIN IMMEDIATE");
  testing::exec(index(), "DELETE FROM items WHERE rowid IN (SELECT rowid FROM items LIMIT 10)");
  CountedSplit split;
  auto list = read_listed_items(index(), ItemQuery{}, {}, split.options);
  ASSERT_TRUE(list.ok());
  EXPECT_EQ(list->size(), 90u);
  EXPECT_EQ(split.ranges.load(), 0);
  testing::exec(index(), "ROLLBACK");
}

// A commit lands after the first range has begun to read and before the others begin: the parts would
// hold the first range's rows from before it and the others' from after it. The list must be the one
// state or the other whole, and the work done beside it must have read the same state.
TEST_F(SplitListRead, ACommitBetweenThePartsIsNeverMixedIntoTheList) {
  store_items(400);
  const std::filesystem::path file = path();
  std::mutex mutex;
  std::condition_variable committed_cv;
  bool committed = false;
  SplitHooks hooks;
  hooks.after_first_step = [&](std::size_t range) {
    if (range != 0) return;
    // Another connection removes the table's first and last rows in one transaction.
    auto writer = open(file);
    ASSERT_TRUE(writer.ok());
    testing::exec(
        *writer,
        "DELETE FROM items WHERE rowid=(SELECT min(rowid) FROM items) OR rowid=(SELECT max(rowid) FROM items)");
    std::lock_guard lock(mutex);
    committed = true;
    committed_cv.notify_all();
  };
  hooks.before_range = [&](std::size_t range) {
    if (range == 0) return;
    std::unique_lock lock(mutex);
    committed_cv.wait(lock, [&] { return committed; });
  };
  int64_t counted_beside = -1;
  const auto beside = [&]() -> Status {
    auto statement = index().connection().cached("SELECT count(*) FROM items");
    if (!statement) return statement.error();
    auto count = sql::single_integer(*statement);
    if (!count) return count.error();
    counted_beside = *count;
    return {};
  };
  auto list = read_listed_items(index(), ItemQuery{}, beside, SplitOptions{1, &hooks});
  ASSERT_TRUE(list.ok());
  ASSERT_TRUE(committed);
  auto after = query_listed_items(index(), ItemQuery{});
  ASSERT_TRUE(after.ok());
  ASSERT_EQ(after->size(), 398u);
  EXPECT_EQ(ids_of(*list), ids_of(*after)) << "the list holds " << list->size() << " rows";
  EXPECT_EQ(counted_beside, 398);
}

// A writer that keeps committing while lists are read: every state holds the same number of rows
// (each commit removes the first row and adds one at the end), so a list mixing two states has one
// row too many or too few.
TEST_F(SplitListRead, ListsReadWhileAnotherConnectionCommitsHoldOneState) {
  store_items(500);
  std::atomic<bool> stop{false};
  std::atomic<int> commits{0};
  std::thread writer([&, file = path()] {
    auto connection = open(file);
    ASSERT_TRUE(connection.ok());
    for (int i = 0; !stop.load() && i < 20000; ++i) {
      const std::string moved = "item-moved-" + std::to_string(i);
      testing::exec(*connection,
                    ("BEGIN IMMEDIATE; INSERT INTO items(id,kind,source,game_dir,name,search,size,time_ms,ownership,"
                     "available,generation,json) SELECT 'world:/mc/y/" +
                     moved +
                     "',kind,source,game_dir,name,search,"
                     "size,time_ms,ownership,available,generation,replace(json,id,'world:/mc/y/" +
                     moved +
                     "') FROM items WHERE rowid=(SELECT min(rowid) FROM items); DELETE FROM items WHERE "
                     "rowid=(SELECT min(rowid) FROM items); COMMIT;")
                        .c_str());
      ++commits;
    }
  });
  for (int read = 0; read < 100; ++read) {
    auto list = read_listed_items(index(), ItemQuery{}, {}, SplitOptions{1, nullptr});
    ASSERT_TRUE(list.ok()) << list.error().message();
    ASSERT_EQ(list->size(), 500u) << "read " << read << " after " << commits.load() << " commits";
  }
  stop = true;
  writer.join();
  EXPECT_GT(commits.load(), 0);
}

}  // namespace
}  // namespace larkspan::index
