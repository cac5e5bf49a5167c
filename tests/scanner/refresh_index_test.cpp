// Whole refresh runs over Minecraft folders built at test time.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "index/annotations.hpp"
#include "index/index.hpp"
#include "index/settings_row.hpp"
#include "index/write_turns.hpp"
#include "paths/paths.hpp"
#include "scanner/refresh_fixture.hpp"
#include "scanner/refresh_index.hpp"
#include "support/temp_dir.hpp"

namespace larkspan::scanner {
namespace {

using records::ItemKind;
using test::item_id;
using test::run_refresh;
using test::stored_item;
using test::stored_items;

struct RefreshFixture : ::testing::Test {
  testing::TempDir dir;
  std::filesystem::path data = dir.mkdir("data");
  std::filesystem::path index_path = data / "index.db";

  records::Settings settings_for(const std::vector<std::filesystem::path>& roots) const {
    records::Settings settings;
    for (const auto& root : roots) settings.sources.push_back(test::root_source(std::filesystem::canonical(root)));
    return settings;
  }
};

TEST_F(RefreshFixture, FullRunStoresItemsWithMetadataSizesAndFinalStatus) {
  const auto root = std::filesystem::canonical(test::make_root(dir, "mc", 3));
  const test::RunResult run = run_refresh(index_path, settings_for({root}));
  ASSERT_TRUE(run.outcome.ok()) << run.outcome.error().chain();
  EXPECT_FALSE(*run.outcome);

  // version, root instance, world, 3 mods, 1 resource pack
  const auto items = stored_items(index_path);
  ASSERT_EQ(items.size(), 7u);
  EXPECT_EQ(run.statuses(), std::vector<std::string>{"扫描完成：7 个条目"});
  EXPECT_TRUE(run.issues().empty());

  const auto version = stored_item(index_path, item_id(ItemKind::Version, root / "versions/1.20.1"));
  ASSERT_TRUE(version);
  EXPECT_EQ(version->size, 100u + std::string(R"({"id":"1.20.1","type":"release","mainClass":"x"})").size());
  EXPECT_TRUE(version->size_complete);

  const auto world = stored_item(index_path, item_id(ItemKind::World, root / "saves/World A"));
  ASSERT_TRUE(world);
  EXPECT_EQ(world->name, "My World");
  EXPECT_EQ(world->last_played_ms, 1700000000000);
  EXPECT_EQ(world->game_version, "1.20.1");
  const uint64_t level_size = std::filesystem::file_size(root / "saves/World A/level.dat");
  EXPECT_EQ(world->size, level_size + 4096);

  // The root's own instance leaves out "versions".
  const auto instance = stored_item(index_path, item_id(ItemKind::Instance, root));
  ASSERT_TRUE(instance);
  uint64_t expected = 10 + level_size + 4096 + std::filesystem::file_size(root / "resourcepacks/pack.zip");
  for (int i = 0; i < 3; ++i) expected += std::filesystem::file_size(root / ("mods/mod-" + std::to_string(i) + ".jar"));
  EXPECT_EQ(instance->size, expected);

  const auto mod = stored_item(index_path, item_id(ItemKind::Mod, root / "mods/mod-1.jar"));
  ASSERT_TRUE(mod);
  ASSERT_TRUE(mod->content);
  EXPECT_EQ(mod->content->declared_id, "mod1");
  EXPECT_EQ(mod->size, std::filesystem::file_size(root / "mods/mod-1.jar"));
  EXPECT_TRUE(mod->available);

  // The first progress message of the run always goes out, followed by IndexChanged.
  const auto progress = run.progress();
  ASSERT_FALSE(progress.empty());
  EXPECT_TRUE(progress.front().text.starts_with("读取元信息 · "));
  auto first = std::find_if(run.events.begin(), run.events.end(),
                            [](const RefreshEvent& e) { return std::holds_alternative<ProgressEvent>(e); });
  ASSERT_NE(first + 1, run.events.end());
  EXPECT_TRUE(std::holds_alternative<IndexChangedEvent>(*(first + 1)));
}

// Names in a legacy encoding (Latin-1, GBK) have no UTF-8 form and cannot be stored: each such item
// is left out with an issue naming it, and everything else of the run is stored.
TEST_F(RefreshFixture, NamesWithoutUtf8FormAreSkippedWithAnIssueAndTheRestIsStored) {
  const auto root = std::filesystem::canonical(test::make_root(dir, "mc", 1));
  const std::vector<std::string> skipped = {
      "versions/1.20\xe4",               // Latin-1 version folder (isolated: its world is not seen)
      "saves/Welt \xe4",                 // Latin-1 world
      "mods/\xd6\xd0\xce\xc4.jar",       // GBK mod
      "resourcepacks/\xb2\xe2\xca\xd4",  // GBK pack folder
      "saves/World A/datapacks/d\xfc",   // Latin-1 data pack inside a world that is stored
  };
  dir.write("mc/versions/1.20\xe4/1.20\xe4.json", R"({"id":"1.20.9"})");
  dir.write("mc/versions/1.20\xe4/saves/Inner/level.dat", test::level_dat("Inner", 1, "1.20.9"));
  dir.write("mc/saves/Welt \xe4/level.dat", test::level_dat("Welt", 1, "1.20.1"));
  dir.write("mc/mods/\xd6\xd0\xce\xc4.jar", test::fabric_mod_jar("gbk", "GBK"));
  dir.write("mc/resourcepacks/\xb2\xe2\xca\xd4/pack.mcmeta", R"({"pack":{"pack_format":15,"description":"d"}})");
  dir.write("mc/saves/World A/datapacks/d\xfc/pack.mcmeta", R"({"pack":{"pack_format":15,"description":"d"}})");
  dir.write("mc/saves/World A/datapacks/d\xfc/data/x/tags/t.json", "{}");
  dir.write("mc/mods/notes \xe4.txt", "not content: no issue");

  const test::RunResult run = run_refresh(index_path, settings_for({root}));
  ASSERT_TRUE(run.outcome.ok()) << run.outcome.error().chain();
  std::vector<std::string> expected_issues;
  for (const std::string& name : skipped)
    expected_issues.push_back("名称不是有效的 UTF-8，已跳过：" + paths::display_text(root / name));
  std::vector<std::string> issues = run.issues();
  std::sort(issues.begin(), issues.end());
  std::sort(expected_issues.begin(), expected_issues.end());
  EXPECT_EQ(issues, expected_issues);

  // version, root instance, world, mod, resource pack: as without the odd names.
  EXPECT_EQ(run.statuses(), std::vector<std::string>{"扫描完成：5 个条目；5 项扫描问题"});
  const auto items = stored_items(index_path);
  EXPECT_EQ(items.size(), 5u);
  for (const auto& item : items) EXPECT_TRUE(item.size.has_value()) << item.id;
  EXPECT_TRUE(stored_item(index_path, item_id(ItemKind::World, root / "saves/World A")));

  // The next run is not stuck either.
  ASSERT_TRUE(run_refresh(index_path, settings_for({root})).outcome.ok());
}

TEST_F(RefreshFixture, NoSourceGivesZeroItems) {
  const test::RunResult run = run_refresh(index_path, records::Settings{});
  ASSERT_TRUE(run.outcome.ok());
  EXPECT_EQ(run.statuses(), std::vector<std::string>{"扫描完成：0 个条目"});
  EXPECT_TRUE(stored_items(index_path).empty());
}

// Sixteen content items go through the worker threads, fifteen are read on the refresh thread;
// both roads store the same readings.
TEST_F(RefreshFixture, WorkerAndSingleThreadRoadsStoreTheSameMetadata) {
  for (int mods : {14, 15, 40}) {  // with the resource pack: 15, 16 and 41 content items
    testing::TempDir local;
    const auto root = std::filesystem::canonical(test::make_root(local, "mc", mods));
    const auto index = local.path() / "index.db";
    const test::RunResult run = run_refresh(index, settings_for({root}));
    ASSERT_TRUE(run.outcome.ok()) << run.outcome.error().chain();
    const auto items = stored_items(index);
    EXPECT_EQ(items.size(), static_cast<size_t>(4 + mods)) << mods;
    for (const auto& item : items) {
      if (item.kind != ItemKind::Mod) continue;
      ASSERT_TRUE(item.content) << item.id;
      EXPECT_TRUE(item.content->declared_id.has_value()) << item.id;
      EXPECT_TRUE(item.size.has_value()) << item.id;
    }
    EXPECT_EQ(run.statuses().back(), "扫描完成：" + std::to_string(4 + mods) + " 个条目");
  }
}

TEST_F(RefreshFixture, FullRunDeletesStaleRowsAndKeepsOfflineSourcesAsCachedRows) {
  const auto a = std::filesystem::canonical(test::make_root(dir, "a", 2));
  const auto b = std::filesystem::canonical(test::make_root(dir, "b", 1));
  const auto settings = settings_for({a, b});
  ASSERT_TRUE(run_refresh(index_path, settings).outcome.ok());
  ASSERT_EQ(stored_items(index_path).size(), 6u + 5u);

  // a loses a mod, b goes offline.
  std::filesystem::remove(a / "mods/mod-1.jar");
  std::filesystem::rename(b, dir.path() / "b-away");
  const test::RunResult run = run_refresh(index_path, settings);
  ASSERT_TRUE(run.outcome.ok());
  ASSERT_EQ(run.issues().size(), 1u);
  EXPECT_EQ(run.statuses(), std::vector<std::string>{"扫描完成：5 个条目；1 项扫描问题"});

  EXPECT_FALSE(stored_item(index_path, item_id(ItemKind::Mod, a / "mods/mod-1.jar")));
  EXPECT_TRUE(stored_item(index_path, item_id(ItemKind::Mod, a / "mods/mod-0.jar")));
  const auto cached = stored_item(index_path, item_id(ItemKind::Mod, b / "mods/mod-0.jar"));
  ASSERT_TRUE(cached);
  EXPECT_FALSE(cached->available);
  EXPECT_EQ(cached->metadata_status, "缓存条目：来源目录不可访问；保留历史索引，重新连接后刷新");
  EXPECT_EQ(stored_items(index_path).size(), 5u + 5u);
}

// Rows of a source that the settings no longer hold (removed, or settings lost) go with a full run;
// an incremental run and a cancelled one leave them.
TEST_F(RefreshFixture, FullRunDeletesRowsOfSourcesNoLongerInTheSettings) {
  const auto a = std::filesystem::canonical(test::make_root(dir, "a", 2));
  const auto b = std::filesystem::canonical(test::make_root(dir, "b", 1));
  ASSERT_TRUE(run_refresh(index_path, settings_for({a, b})).outcome.ok());
  ASSERT_EQ(stored_items(index_path).size(), 6u + 5u);

  ASSERT_TRUE(run_refresh(index_path, settings_for({a}), std::vector<std::filesystem::path>{a / "mods"},
                          stored_items(index_path))
                  .outcome.ok());
  EXPECT_EQ(stored_items(index_path).size(), 6u + 5u) << "an incremental run";
  ASSERT_TRUE(run_refresh(index_path, settings_for({a}), std::nullopt, {}, nullptr, true).outcome.ok());
  EXPECT_EQ(stored_items(index_path).size(), 6u + 5u) << "a cancelled run";

  const test::RunResult run = run_refresh(index_path, settings_for({a}));
  ASSERT_TRUE(run.outcome.ok());
  EXPECT_EQ(run.statuses(), std::vector<std::string>{"扫描完成：6 个条目"});
  for (const records::Item& item : stored_items(index_path)) EXPECT_EQ(item.source, paths::compare_key(a)) << item.id;
  EXPECT_EQ(stored_items(index_path).size(), 6u);

  ASSERT_TRUE(run_refresh(index_path, records::Settings{}).outcome.ok());
  EXPECT_TRUE(stored_items(index_path).empty()) << "no source left";
}

// The controller writes (a mark, a setting) while a refresh runs. The refresh writes in transactions
// of about 100 ms and lets the waiting controller in after each: the controller waits about one
// transaction, never for the whole batch. The bound is generous for a loaded test machine; the
// figure itself is measured by bench/write_wait_bench.
TEST_F(RefreshFixture, AnotherWriterWaitsAboutOneTransactionDuringARefresh) {
  const auto root = std::filesystem::canonical(test::make_root(dir, "mc", 0));
  for (int i = 0; i < 3000; ++i) dir.write("mc/mods/m" + std::to_string(i) + ".jar", "not a zip " + std::to_string(i));
  ASSERT_TRUE(run_refresh(index_path, records::Settings{}).outcome.ok());  // the schema

  auto turns = std::make_shared<index::WriteTurns>();
  std::atomic<bool> refreshing{true};
  std::chrono::steady_clock::duration longest{};
  int writes = 0;
  Status failed_write;
  std::thread controller([&] {
    Result<index::Index> own = index::open(index_path, index::OpenOptions{nullptr, turns});
    if (!own) {
      failed_write = own.error();
      return;
    }
    while (refreshing) {
      const auto start = std::chrono::steady_clock::now();
      Status written = index::save_settings(*own, records::Settings{});
      longest = std::max(longest, std::chrono::steady_clock::now() - start);
      ++writes;
      if (!written) failed_write = written;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  RefreshJob job;
  job.index_path = index_path;
  job.settings = settings_for({root});
  job.turns = turns;
  Result<bool> outcome = refresh_index(job);
  refreshing = false;
  controller.join();
  ASSERT_TRUE(outcome.ok()) << outcome.error().chain();
  ASSERT_TRUE(failed_write.ok()) << failed_write.error().chain();
  EXPECT_GT(writes, 5);
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(longest).count(), 1000);
  EXPECT_EQ(stored_items(index_path).size(), 3000u + 4u);
}

TEST_F(RefreshFixture, CancelledRunKeepsOlderGenerationsAndReportsCancel) {
  const auto root = std::filesystem::canonical(test::make_root(dir, "mc", 2));
  const auto settings = settings_for({root});
  ASSERT_TRUE(run_refresh(index_path, settings).outcome.ok());
  std::filesystem::remove(root / "mods/mod-1.jar");
  test::make_root(dir, "mc", 0);  // unchanged content
  dir.write("mc/mods/new.jar", test::fabric_mod_jar("new", "New"));

  // Cancel as soon as the first pass reports its first item: the batch is stored, nothing deleted.
  const test::RunResult run = run_refresh(index_path, settings, std::nullopt, {},
                                          [](const RefreshEvent& event, std::atomic<bool>& cancel) {
                                            if (std::holds_alternative<ProgressEvent>(event)) cancel.store(true);
                                          });
  ASSERT_TRUE(run.outcome.ok());
  EXPECT_TRUE(*run.outcome);
  EXPECT_EQ(run.statuses(), std::vector<std::string>{"扫描已取消；保留已读取结果，可刷新重试"});
  EXPECT_TRUE(stored_item(index_path, item_id(ItemKind::Mod, root / "mods/mod-1.jar")));
  const auto added = stored_item(index_path, item_id(ItemKind::Mod, root / "mods/new.jar"));
  ASSERT_TRUE(added);
  EXPECT_FALSE(added->size.has_value());  // stored by the batch, never measured
}

TEST_F(RefreshFixture, FailedWriteEndsTheRunWithItsErrorAndSilencesTheWriter) {
  const auto root = std::filesystem::canonical(test::make_root(dir, "mc", 1));
  ASSERT_TRUE(run_refresh(index_path, records::Settings{}).outcome.ok());  // creates the schema
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(index_path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TRIGGER refuse BEFORE INSERT ON items BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);

  records::Settings settings = settings_for({root});
  settings.sources.push_back(test::root_source(dir.path() / "missing"));  // one discovery issue
  const test::RunResult run = run_refresh(index_path, settings);
  ASSERT_FALSE(run.outcome.ok());
  EXPECT_NE(run.outcome.error().chain().find("refused"), std::string::npos);
  // The issue went out before the batch failed; nothing after it.
  EXPECT_EQ(run.issues().size(), 1u);
  EXPECT_TRUE(run.progress().empty());
  EXPECT_TRUE(run.statuses().empty());
  EXPECT_TRUE(stored_items(index_path).empty());
}

TEST_F(RefreshFixture, IndexOfNewerSchemaIsRefusedBeforeAnythingIsSent) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(index_path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version = 3;", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  const auto root = std::filesystem::canonical(test::make_root(dir, "mc", 1));
  const test::RunResult run = run_refresh(index_path, settings_for({root}));
  EXPECT_FALSE(run.outcome.ok());
  EXPECT_TRUE(run.events.empty());
}

TEST_F(RefreshFixture, IncrementalRunRereadsOnlyNewAndTouchedItemsAndDeletesWhatIsGone) {
  const auto root = std::filesystem::canonical(test::make_root(dir, "mc", 3));
  const auto settings = settings_for({root});
  ASSERT_TRUE(run_refresh(index_path, settings).outcome.ok());
  const auto known = stored_items(index_path);
  const auto before_mod0 = stored_item(index_path, item_id(ItemKind::Mod, root / "mods/mod-0.jar"));

  dir.write("mc/saves/World A/level.dat", test::level_dat("Renamed", 1700000001000, "1.20.2"));
  std::filesystem::remove(root / "mods/mod-2.jar");
  dir.write("mc/mods/mod-new.jar", test::fabric_mod_jar("fresh", "Fresh"));
  // mod-0 changes on disk but no changed path names it: it must not be re-read.
  dir.write("mc/mods/mod-0.jar", test::fabric_mod_jar("changed", "Changed"));

  const test::RunResult run = run_refresh(index_path, settings,
                                          std::vector<std::filesystem::path>{root / "saves/World A/level.dat",
                                                                             root / "mods/mod-2.jar"},
                                          known);
  ASSERT_TRUE(run.outcome.ok()) << run.outcome.error().chain();
  // The world, the root's own instance (both changes lie inside it) and the new mod.
  EXPECT_EQ(run.statuses(), std::vector<std::string>{"扫描完成：3 个条目"});
  EXPECT_EQ(stored_item(index_path, item_id(ItemKind::World, root / "saves/World A"))->name, "Renamed");
  EXPECT_FALSE(stored_item(index_path, item_id(ItemKind::Mod, root / "mods/mod-2.jar")));
  EXPECT_TRUE(stored_item(index_path, item_id(ItemKind::Mod, root / "mods/mod-new.jar")));
  const auto after_mod0 = stored_item(index_path, item_id(ItemKind::Mod, root / "mods/mod-0.jar"));
  ASSERT_TRUE(after_mod0);
  EXPECT_EQ(after_mod0->content, before_mod0->content);
  EXPECT_EQ(after_mod0->size, before_mod0->size);
}

// One folder that discovery cannot read whole (here a linked resourcepacks folder) makes the source
// incomplete, not offline: what is really gone around a changed path is still deleted, and what the
// unread folder held is kept.
TEST_F(RefreshFixture, IncrementalRunDeletesVanishedItemsOfAnIncompleteSource) {
  const auto root = std::filesystem::canonical(test::make_root(dir, "mc", 1));
  dir.write("mc/saves/World B/level.dat", test::level_dat("B", 1, "1.20.1"));
  const auto settings = settings_for({root});
  ASSERT_TRUE(run_refresh(index_path, settings).outcome.ok());
  const auto pack = item_id(ItemKind::ResourcePack, root / "resourcepacks/pack.zip");
  ASSERT_TRUE(stored_item(index_path, pack));
  const auto known = stored_items(index_path);

  std::filesystem::rename(root / "resourcepacks", dir.path() / "packs-elsewhere");
  std::filesystem::create_directory_symlink(dir.path() / "packs-elsewhere", root / "resourcepacks");
  std::filesystem::remove_all(root / "saves/World B");

  const test::RunResult run = run_refresh(
      index_path, settings, std::vector<std::filesystem::path>{root / "saves/World B", root / "resourcepacks"}, known);
  ASSERT_TRUE(run.outcome.ok()) << run.outcome.error().chain();
  ASSERT_EQ(run.issues().size(), 1u);  // the link
  EXPECT_FALSE(stored_item(index_path, item_id(ItemKind::World, root / "saves/World B")));
  EXPECT_TRUE(stored_item(index_path, pack));
  EXPECT_TRUE(stored_item(index_path, item_id(ItemKind::World, root / "saves/World A")));
}

TEST_F(RefreshFixture, IncrementalRunWithoutKnownItemsTreatsEverythingAsNewAndDeletesNothing) {
  const auto root = std::filesystem::canonical(test::make_root(dir, "mc", 1));
  const auto settings = settings_for({root});
  ASSERT_TRUE(run_refresh(index_path, settings).outcome.ok());
  dir.write("mc/stray.txt", "x");
  const test::RunResult run = run_refresh(index_path, settings, std::vector<std::filesystem::path>{}, {});
  ASSERT_TRUE(run.outcome.ok());
  EXPECT_EQ(run.statuses(), std::vector<std::string>{"扫描完成：5 个条目"});
  EXPECT_EQ(stored_items(index_path).size(), 5u);
}

}  // namespace
}  // namespace larkspan::scanner
