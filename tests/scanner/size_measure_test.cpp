// Size measurement of single items, the walk's step rules and the refresh writer's throttling.

#include <gtest/gtest.h>

#include <limits>

#include "index/index.hpp"
#include "index/item_query.hpp"
#include "scanner/refresh_summary.hpp"
#include "scanner/refresh_writer.hpp"
#include "scanner/size_measure.hpp"
#include "support/plain_user.hpp"
#include "support/temp_dir.hpp"

namespace larkspan::scanner {
namespace {

using records::ItemKind;

// The metadata of a file as the run opened it to read it.
platform::FileStat opened_file(uint64_t size) {
  platform::FileStat opened;
  opened.type = platform::EntryType::File;
  opened.size = size;
  return opened;
}

struct SizeFixture : ::testing::Test {
  testing::TempDir dir;
  std::filesystem::path base = std::filesystem::canonical(dir.path());
  Result<index::Index> index = index::open(base / "index.db");
  std::atomic<bool> cancel{false};
  std::vector<RefreshEvent> events;
  ScanWriter writer{*index, true, 1,
                    [this](RefreshEvent e) {
                      events.push_back(std::move(e));
                      return true;
                    },
                    cancel};
  RefreshSummary summary;
  SizeCache cache;
  content::GuardedFolders folders;
  // How measured() checks the item's path: by itself, or through the run's folders.
  content::GuardedFolders* through = nullptr;

  records::Item item(ItemKind kind, const std::filesystem::path& path, std::optional<std::filesystem::path> root = {}) {
    records::Item out;
    out.kind = kind;
    out.path = path;
    out.root = root.value_or(base);
    out.name = path.filename().string();
    out.id = std::string(records::item_kind_index_text(kind)) + ":" + path.string();
    out.metadata_status = "s";
    return out;
  }

  records::Item measured(const records::Item& in, const platform::FileStat* opened = nullptr) {
    measure_size(in, 1, cache, cancel, summary, writer, nullptr, through, opened);
    EXPECT_TRUE(finish_scan_writes(writer).ok());  // the writer holds its item writes back until then
    Result<std::optional<records::Item>> out = index::get_item(*index, in.id);
    EXPECT_TRUE(out.ok() && out->has_value()) << in.id;
    return out.ok() && out->has_value() ? **out : records::Item{};
  }
};

TEST_F(SizeFixture, ItemRulesAndLowerBounds) {
  dir.write("v/1.0/1.0.json", std::string(10, 'a'));
  dir.write("v/1.0/1.0.jar", std::string(20, 'a'));
  dir.write("v/1.0/1.0.JAR", std::string(40, 'a'));
  dir.write("v/1.0/log.txt", std::string(80, 'a'));
  dir.write("v/1.0/sub/deep.jar", std::string(160, 'a'));
  dir.write("iso/1.0.json", std::string(10, 'a'));
  dir.write("iso/1.0.jar", std::string(20, 'a'));
  dir.write("iso/options.txt", std::string(5, 'a'));
  dir.write("iso/saves/w/level.dat", std::string(7, 'a'));
  dir.write("root/versions/x.jar", std::string(1000, 'a'));
  dir.write("root/Versions/y.bin", std::string(3, 'a'));
  dir.write("root/options.txt", std::string(2, 'a'));
  dir.write("mod.jar", std::string(33, 'a'));
  dir.mkdir("empty");
  dir.write("linked/a.bin", std::string(4, 'a'));
  std::filesystem::create_symlink(base / "mod.jar", base / "linked/link.jar");

  struct Case {
    records::Item item;
    uint64_t size;
    bool complete;
  };
  const std::vector<Case> cases = {
      {item(ItemKind::Version, base / "v/1.0"), 30, true},                // only the top-level json and jar
      {item(ItemKind::Instance, base / "iso"), 12, true},                 // everything but the top-level json and jar
      {item(ItemKind::Instance, base / "root", base / "root"), 5, true},  // "versions" left out, "Versions" walked
      {item(ItemKind::Mod, base / "mod.jar"), 33, true},
      {item(ItemKind::World, base / "empty"), 0, true},
      {item(ItemKind::ResourcePack, base / "linked"), 4, false},
  };
  // The same sizes whether the path is checked by itself or through its folder's handle.
  for (content::GuardedFolders* via : {static_cast<content::GuardedFolders*>(nullptr), &folders}) {
    through = via;
    cache = SizeCache{};
    summary = RefreshSummary{};
    for (const Case& c : cases) {
      const records::Item out = measured(c.item);
      EXPECT_EQ(out.size, c.size) << c.item.id;
      EXPECT_EQ(out.size_complete, c.complete) << c.item.id;
      EXPECT_TRUE(out.available) << c.item.id;
      EXPECT_EQ(out.metadata_status, c.complete ? "s" : "s；大小为下限：部分文件不可访问或跳过链接") << c.item.id;
    }
    EXPECT_EQ(summary.completed, cases.size());
    // The isolated instance's world landed in the cache on the way.
    ASSERT_TRUE(cache.find(base / "iso/saves/w"));
    EXPECT_EQ(cache.find(base / "iso/saves/w")->bytes, 7u);
  }
}

// A folder without any permission (a world written by a server that ran as root) can be checked
// but not listed: its size is an unknown lower bound, and the item stays available.
TEST_F(SizeFixture, ItemFolderThatCannotBeListedIsZeroIncompleteAndAvailable) {
  dir.write("locked-world/level.dat", "x");
  dir.write("versions/locked/locked.jar", "jar");
  dir.write("locked-instance/options.txt", "o");
  const std::vector<records::Item> items = {item(ItemKind::World, base / "locked-world"),
                                            item(ItemKind::Version, base / "versions/locked"),
                                            item(ItemKind::Instance, base / "locked-instance", base / "locked-instance")};
  for (const records::Item& in : items) std::filesystem::permissions(in.path, std::filesystem::perms::none);

  std::vector<records::Item> out;
  const bool ran = testing::run_as_plain_user([&] {
    for (const records::Item& in : items) out.push_back(measured(in));
  });
  for (const records::Item& in : items) std::filesystem::permissions(in.path, std::filesystem::perms::owner_all);
  ASSERT_TRUE(ran) << "could not drop the permission-bypassing capabilities";

  ASSERT_EQ(out.size(), items.size());
  for (const records::Item& measured_item : out) {
    EXPECT_TRUE(measured_item.available) << measured_item.id;
    EXPECT_EQ(measured_item.size, 0u) << measured_item.id;
    EXPECT_FALSE(measured_item.size_complete) << measured_item.id;
    EXPECT_EQ(measured_item.metadata_status, "s；大小为下限：部分文件不可访问或跳过链接") << measured_item.id;
  }
}

TEST_F(SizeFixture, CachedDirectoryIsNotWalkedAgain) {
  dir.write("w/level.dat", std::string(7, 'a'));
  cache.put(base / "w", SizeTotal{12345, false});
  const records::Item out = measured(item(ItemKind::World, base / "w"));
  EXPECT_EQ(out.size, 12345u);
  EXPECT_FALSE(out.size_complete);
}

// What the run has already looked at is not looked at again: a folder a walk of the run went through
// takes its total from that walk, and a file the run opened to read takes its length from that
// opening; so neither notices that its path has gone since.
TEST_F(SizeFixture, WhatTheRunHasSeenIsNotLookedAtAgain) {
  dir.write("inst/saves/w/level.dat", std::string(7, 'a'));
  for (content::GuardedFolders* via : {static_cast<content::GuardedFolders*>(nullptr), &folders}) {
    through = via;
    cache = SizeCache{};
    EXPECT_EQ(measured(item(ItemKind::Instance, base / "inst")).size, 7u);
    std::filesystem::rename(base / "inst/saves/w", base / "away");
    const records::Item world = measured(item(ItemKind::World, base / "inst/saves/w"));
    EXPECT_TRUE(world.available);
    EXPECT_EQ(world.size, 7u);
    EXPECT_EQ(world.metadata_status, "s");
    std::filesystem::rename(base / "away", base / "inst/saves/w");

    const platform::FileStat opened = opened_file(4321);
    const records::Item mod = measured(item(ItemKind::Mod, base / "inst/mods/gone.jar"), &opened);
    EXPECT_TRUE(mod.available);
    EXPECT_EQ(mod.size, 4321u);
  }
}

// A file directly in one of an instance's folders (a mod, a pack archive) is stored with the length
// the instance's walk counted, even when it has changed since: the instance's total and the file's
// size stay one figure, and the watcher reports the change for the next refresh.
TEST_F(SizeFixture, AFileTheInstanceWalkCountedKeepsThatWalksLength) {
  dir.write("inst/mods/a.jar", std::string(100, 'a'));
  dir.write("inst/b.txt", std::string(10, 'b'));
  EXPECT_EQ(measured(item(ItemKind::Instance, base / "inst")).size, 110u);
  dir.write("inst/mods/a.jar", std::string(300, 'a'));
  const platform::FileStat opened = opened_file(300);
  EXPECT_EQ(measured(item(ItemKind::Mod, base / "inst/mods/a.jar"), &opened).size, 100u);
  // A file directly in the instance's own folder is no such item: it is not kept.
  EXPECT_FALSE(cache.find(base / "inst/b.txt"));
}

TEST_F(SizeFixture, ItemBehindALinkBecomesUnavailableWithItsDiscoverySize) {
  dir.write("real/level.dat", "x");
  std::filesystem::create_directory_symlink(base / "real", base / "w");
  records::Item in = item(ItemKind::World, base / "w");
  in.size = 99;
  for (content::GuardedFolders* via : {static_cast<content::GuardedFolders*>(nullptr), &folders}) {
    through = via;
    const records::Item out = measured(in);
    EXPECT_FALSE(out.available);
    EXPECT_EQ(out.size, 99u);
    EXPECT_EQ(out.metadata_status, "s；大小计算失败：默认不跟随符号链接或重解析点：" + (base / "w").string());
  }
}

TEST_F(SizeFixture, CancelledMeasurementIsNeitherWrittenNorCounted) {
  dir.write("w/level.dat", "x");
  cancel.store(true);
  measure_size(item(ItemKind::World, base / "w"), 1, cache, cancel, summary, writer);
  EXPECT_TRUE(summary.cancelled);
  EXPECT_EQ(summary.completed, 0u);
  Result<std::optional<records::Item>> out = index::get_item(*index, item(ItemKind::World, base / "w").id);
  ASSERT_TRUE(out.ok());
  EXPECT_FALSE(out->has_value());
}

TEST_F(SizeFixture, StepSaturatesAndOffersProgressEvery1024Files) {
  SizeStepState state{ItemKind::World, false, cache, {}, 0, &writer, 0, 1, "统计目录大小 · w"};
  ASSERT_TRUE(measure_size_step(state, EnterDirectory{std::nullopt, base / "w", 0}));
  const uint64_t max = std::numeric_limits<uint64_t>::max();
  for (int i = 0; i < 1023; ++i) measure_size_step(state, FileFound{0, "f", max / 2});
  EXPECT_EQ(state.frames[0].bytes, max);
  EXPECT_TRUE(events.empty());
  writer.last_progress = ScanWriter::Clock::now() - std::chrono::seconds(1);
  measure_size_step(state, FileFound{0, "f", 1});
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(std::get<ProgressEvent>(events[0]).text, "统计目录大小 · w · 已读取 1024 个文件");
  EXPECT_TRUE(std::holds_alternative<IndexChangedEvent>(events[1]));
}

TEST_F(SizeFixture, WriterThrottlesProgressTo200Milliseconds) {
  const auto start = ScanWriter::Clock::now();
  writer.last_progress = start - std::chrono::seconds(1);
  apply_scan_message_at(writer, ScanProgress{"a", 3, 0}, start);
  apply_scan_message_at(writer, ScanProgress{"b", 1, 2}, start + std::chrono::milliseconds(199));
  apply_scan_message_at(writer, ScanProgress{"c", 1, 2}, start + std::chrono::milliseconds(200));
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(std::get<ProgressEvent>(events[0]).text, "a");
  EXPECT_FLOAT_EQ(std::get<ProgressEvent>(events[0]).fraction, 3.0f);  // a total of 0 counts as 1
  EXPECT_EQ(std::get<ProgressEvent>(events[2]).text, "c");
  EXPECT_FLOAT_EQ(std::get<ProgressEvent>(events[2]).fraction, 0.5f);
}

}  // namespace
}  // namespace larkspan::scanner
