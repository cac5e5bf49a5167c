#include "index/item_ids_check.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "id_index_damage.hpp"
#include "index/index_check.hpp"
#include "index/item_store.hpp"
#include "item_fixture.hpp"
#include "sql_helpers.hpp"
#include "support/temp_dir.hpp"

namespace larkspan::index {
namespace {

using testing::column_texts;
using testing::world;

std::vector<records::Item> three_worlds() { return {world("/mc/saves/A"), world("/mc/saves/B"), world("/mc/saves/C")}; }

// Indexes as the program leaves them, and one it never writes but SQLite keeps whole: none is damage.
TEST(ItemIdsCheck, AWholeIndexPassesAndStaysUnmarked) {
  struct Case {
    const char* name;
    std::function<void(Index&)> fill;
  };
  const std::vector<Case> cases = {
      {"an empty table", [](Index&) {}},
      {"stored rows", [](Index& index) { ASSERT_TRUE(store_items(index, three_worlds(), 1).ok()); }},
      {"rows stored again, some deleted",
       [](Index& index) {
         ASSERT_TRUE(store_items(index, three_worlds(), 1).ok());
         ASSERT_TRUE(store_items(index, {world("/mc/saves/D"), world("/mc/saves/A")}, 2).ok());
         ASSERT_TRUE(delete_items(index, {"world:/mc/saves/B"}).ok());
       }},
      // A NULL id has its entry in the index as every other value does.
      {"a row whose id is NULL",
       [](Index& index) {
         ASSERT_TRUE(store_items(index, three_worlds(), 1).ok());
         testing::exec(index,
                       "INSERT INTO items(id,kind,source,name,search,ownership,available,generation,json) "
                       "VALUES(NULL,'world','/mc','N','n','o',1,1,'{}')");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    larkspan::testing::TempDir dir;
    const std::filesystem::path path = dir.path() / "index.db";
    Result<Index> index = open(path);
    ASSERT_TRUE(index.ok()) << index.error().chain();
    ASSERT_NO_FATAL_FAILURE(c.fill(*index));
    Status checked = check_item_ids_indexed(*index);
    EXPECT_TRUE(checked.ok()) << checked.error().chain();
    EXPECT_FALSE(damage_marked(path));
  }
}

// The ids' index loses its entries, which the start-up check of the pages passes: the check finds it,
// marks the file and fails with the notice, and the next start checks the file in full and sets it aside.
TEST(ItemIdsCheck, AnIdIndexThatLostItsEntriesIsDamageMarkedForTheNextStart) {
  larkspan::testing::TempDir dir;
  const std::filesystem::path path = dir.path() / "index.db";
  {
    Result<Index> index = open(path);
    ASSERT_TRUE(index.ok()) << index.error().chain();
    ASSERT_TRUE(store_items(*index, three_worlds(), 1).ok());
  }
  ASSERT_NO_FATAL_FAILURE(testing::empty_id_index_root(path));
  Result<IndexCheck> passed = check_index_file(path);
  ASSERT_TRUE(passed.ok()) << passed.error().chain();
  ASSERT_FALSE(passed->set_aside.has_value()) << "the page check was expected to miss this damage";

  {
    Result<Index> index = open(path);
    ASSERT_TRUE(index.ok()) << index.error().chain();
    Status checked = check_item_ids_indexed(*index);
    EXPECT_EQ(checked.ok() ? std::string("passed") : checked.error().chain(), damage_seen_notice());
    EXPECT_EQ(column_texts(*index, "SELECT id FROM items NOT INDEXED ORDER BY id"),
              (std::vector<std::string>{"world:/mc/saves/A", "world:/mc/saves/B", "world:/mc/saves/C"}));
  }
  EXPECT_TRUE(damage_marked(path));
  Result<IndexCheck> next_start = check_index_file(path);
  ASSERT_TRUE(next_start.ok()) << next_start.error().chain();
  EXPECT_TRUE(next_start->set_aside.has_value());
  EXPECT_FALSE(damage_marked(path));
}

}  // namespace
}  // namespace larkspan::index
