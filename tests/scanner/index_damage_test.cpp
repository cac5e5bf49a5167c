// An index damaged at random places, as a disk or a crash leaves it, started on twice: each copy ends
// healthy or set aside with the notice, and no row is ever listed twice.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "index/id_index_damage.hpp"
#include "index/index.hpp"
#include "index/index_check.hpp"
#include "index/item_query.hpp"
#include "index/sql_helpers.hpp"
#include "refresh_fixture.hpp"

namespace larkspan::scanner {
namespace {

namespace fs = std::filesystem;

// Overwrites `places` runs of 48 bytes at random offsets of the file (the header included) with
// random bytes.
void damage_at_random(const fs::path& path, std::mt19937& random, int places) {
  const auto size = fs::file_size(path);
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  std::uniform_int_distribution<std::uintmax_t> offset(0, size - 48);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int i = 0; i < places; ++i) {
    std::string bytes(48, '\0');
    for (char& c : bytes) c = static_cast<char>(byte(random));
    file.seekp(static_cast<std::streamoff>(offset(random)));
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
}

std::string integrity(const fs::path& path) {
  sqlite3* db = nullptr;
  std::string result = "cannot open";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    result = "cannot check";
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return result;
}

// What one start of the program does with the index: the start-up check, then a refresh and the list.
struct Start {
  bool set_aside = false;
  bool refreshed = false;
  std::string refresh_error;
  bool listed = false;
  std::vector<std::string> listed_twice;
};

Start start(const fs::path& index_path, const records::Settings& settings) {
  Start s;
  Result<index::IndexCheck> checked = index::check_index_file(index_path);
  EXPECT_TRUE(checked.ok()) << "a damaged index stops no start: " << checked.error().chain();
  if (!checked) return s;
  if (checked->set_aside) {
    s.set_aside = true;
    EXPECT_EQ(index::damaged_index_notice(*checked->set_aside).rfind("索引文件已损坏，已新建索引", 0), 0u);
  }
  const test::RunResult run = test::run_refresh(index_path, settings);
  s.refreshed = run.outcome.ok();
  if (!run.outcome) s.refresh_error = run.outcome.error().chain();
  Result<index::Index> opened = index::open(index_path);
  if (!opened) return s;
  Result<std::vector<records::Item>> items = index::query_items(*opened, index::ItemQuery{});
  if (!items) return s;
  s.listed = true;
  std::set<std::string> seen;
  for (const records::Item& item : *items) {
    if (!seen.insert(item.id).second) s.listed_twice.push_back(item.id);
  }
  return s;
}

TEST(IndexDamage, EachDamagedCopyIsHealthyOrSetAsideWithinTwoStartsAndNoRowIsListedTwice) {
  testing::TempDir dir;
  const fs::path root = fs::canonical(test::make_root(dir, "mc", 120));
  records::Settings settings;
  settings.sources.push_back(test::root_source(root));
  const fs::path base = dir.path() / "base.db";
  ASSERT_TRUE(test::run_refresh(base, settings).outcome.ok());
  ASSERT_EQ(integrity(base), "ok");
  ASSERT_FALSE(fs::exists(base.native() + "-wal") && fs::file_size(base.native() + "-wal") > 0)
      << "the refresh leaves everything in the file itself";

  int set_aside = 0, healthy = 0, marked_then_checked = 0;
  for (unsigned seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const fs::path folder = dir.mkdir("copy-" + std::to_string(seed));
    const fs::path index_path = folder / "index.db";
    fs::copy_file(base, index_path);
    std::mt19937 random(seed);
    damage_at_random(index_path, random, 6);

    const Start first = start(index_path, settings);
    const bool marked = index::damage_marked(index_path);
    if (!first.refreshed && !first.set_aside) {
      EXPECT_TRUE(marked) << "a refresh that failed on damage marks the index: " << first.refresh_error;
    }
    const Start second = start(index_path, settings);
    EXPECT_FALSE(index::damage_marked(index_path)) << "the second start checked the marked index";
    for (const Start* s : {&first, &second}) EXPECT_TRUE(s->listed_twice.empty()) << s->listed_twice.front();
    if (first.set_aside || second.set_aside) {
      ++set_aside;
      marked_then_checked += (!first.set_aside && second.set_aside) ? 1 : 0;
      EXPECT_TRUE(second.refreshed) << "the fresh index refreshes: " << second.refresh_error;
    } else {
      ++healthy;
      EXPECT_TRUE(second.refreshed) << second.refresh_error;
      EXPECT_TRUE(second.listed);
      EXPECT_EQ(integrity(index_path), "ok");
    }
  }
  EXPECT_EQ(set_aside + healthy, 30);
  std::printf("damaged copies: %d set aside (%d after being marked), %d healthy\n", set_aside, marked_then_checked,
              healthy);
}

// The unique index of the ids loses its entries (its root page an empty leaf, which the start-up check
// of the pages passes): the refresh finds rows through it alone and would write every item a second
// time. It is refused before anything is written, the index is marked, and the next start sets it aside.
TEST(IndexDamage, AnIdIndexThatLostItsEntriesStopsTheRefreshBeforeAnyRowIsWrittenTwice) {
  testing::TempDir dir;
  const fs::path root = fs::canonical(test::make_root(dir, "mc", 120));
  records::Settings settings;
  settings.sources.push_back(test::root_source(root));
  const fs::path index_path = dir.path() / "index.db";
  ASSERT_TRUE(test::run_refresh(index_path, settings).outcome.ok());
  auto rows_per_id = [&] {
    Result<index::Index> index = index::open(index_path);
    EXPECT_TRUE(index.ok());
    if (!index) return std::vector<std::string>{};
    return index::testing::column_texts(*index,
                                        "SELECT id||' '||count(*) FROM items NOT INDEXED GROUP BY id ORDER BY id");
  };
  const std::vector<std::string> stored = rows_per_id();
  ASSERT_GT(stored.size(), 120u);
  ASSERT_NO_FATAL_FAILURE(index::testing::empty_id_index_root(index_path));

  const Start first = start(index_path, settings);
  EXPECT_FALSE(first.set_aside) << "the page check was expected to miss this damage";
  EXPECT_FALSE(first.refreshed);
  EXPECT_EQ(first.refresh_error, index::damage_seen_notice());
  EXPECT_TRUE(first.listed);
  EXPECT_EQ(first.listed_twice, std::vector<std::string>{});
  EXPECT_EQ(rows_per_id(), stored) << "one row per item, none added";
  EXPECT_TRUE(index::damage_marked(index_path));

  const Start second = start(index_path, settings);
  EXPECT_TRUE(second.set_aside);
  EXPECT_TRUE(second.refreshed) << second.refresh_error;
  EXPECT_EQ(second.listed_twice, std::vector<std::string>{});
  EXPECT_EQ(rows_per_id(), stored);
  EXPECT_FALSE(index::damage_marked(index_path));
}

}  // namespace
}  // namespace larkspan::scanner
