// The refresh writer gathers single item writes in one transaction: what other connections see at
// each IndexChanged event, at a batch, at the end of a run, after a failed write and during a long
// stretch without writes.

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "index/annotations.hpp"
#include "index/index.hpp"
#include "index/item_query.hpp"
#include "index/item_store.hpp"
#include "index/settings_row.hpp"
#include "index/write_turns.hpp"
#include "scanner/refresh_writer.hpp"
#include "scanner/size_measure.hpp"
#include "support/temp_dir.hpp"

namespace larkspan::scanner {
namespace {

using records::ItemKind;

struct WriterFixture : ::testing::Test {
  testing::TempDir dir;
  std::filesystem::path db = std::filesystem::canonical(dir.path()) / "index.db";
  Result<index::Index> index = index::open(db);
  std::atomic<bool> cancel{false};
  // What a second connection (the controller's) saw at each IndexChanged event.
  std::vector<std::set<std::string>> seen_at_index_changed;
  ScanWriter writer{*index, true, 7,
                    [this](RefreshEvent e) {
                      if (std::holds_alternative<IndexChangedEvent>(e)) seen_at_index_changed.push_back(ids_seen());
                      return true;
                    },
                    cancel};

  static records::Item item(const std::string& name) {
    records::Item out;
    out.kind = ItemKind::Mod;
    out.path = "/games/mods/" + name;
    out.root = "/games";
    out.source = "/games";
    out.name = name;
    out.id = "mod:/games/mods/" + name;
    return out;
  }

  std::set<std::string> ids_seen() {
    Result<index::Index> other = index::open(db);
    EXPECT_TRUE(other.ok());
    std::set<std::string> ids;
    if (!other.ok()) return ids;
    index::ItemQuery everything;
    Result<std::vector<records::Item>> items = index::query_items(*other, everything);
    EXPECT_TRUE(items.ok());
    if (items.ok()) {
      for (const records::Item& i : *items) ids.insert(i.name);
    }
    return ids;
  }
};

TEST_F(WriterFixture, WritesAreCommittedBeforeEveryIndexChangedAndAtTheEnd) {
  ASSERT_TRUE(index.ok());
  const auto start = ScanWriter::Clock::now();
  apply_scan_message_at(writer, ScanUpsert{item("a.jar")}, start);
  apply_scan_message_at(writer, ScanUpsertKeepingSize{item("b.jar")}, start);
  apply_scan_message_at(writer, ScanProgress{"p", 2, 4}, start);
  // Held back by the 200 ms throttle: no event, and nothing promised to other connections yet.
  apply_scan_message_at(writer, ScanUpsert{item("c.jar")}, start);
  apply_scan_message_at(writer, ScanProgress{"p", 3, 4}, start + std::chrono::milliseconds(10));
  ASSERT_EQ(seen_at_index_changed.size(), 1u);
  EXPECT_EQ(seen_at_index_changed[0], (std::set<std::string>{"a.jar", "b.jar"}));

  EXPECT_TRUE(finish_scan_writes(writer).ok());
  EXPECT_FALSE(writer.first_error.has_value());
  EXPECT_EQ(ids_seen(), (std::set<std::string>{"a.jar", "b.jar", "c.jar"}));
}

TEST_F(WriterFixture, ABatchFollowsPendingWritesInItsOwnTransaction) {
  ASSERT_TRUE(index.ok());
  apply_scan_message(writer, ScanUpsert{item("a.jar")});
  const std::vector<records::Item> batch{item("b.jar")};
  apply_scan_message(writer, ScanBatch{batch});
  EXPECT_FALSE(writer.first_error.has_value()) << writer.first_error->chain();
  EXPECT_EQ(ids_seen(), (std::set<std::string>{"a.jar", "b.jar"}));
}

TEST_F(WriterFixture, AFailedWriteKeepsTheWritesBeforeItAndDropsTheRest) {
  ASSERT_TRUE(index.ok());
  apply_scan_message(writer, ScanUpsert{item("a.jar")});
  records::Item broken = item("broken.jar");
  broken.path = std::filesystem::path("/games/mods/\xff.jar");  // no UTF-8 form: the JSON writer refuses it
  apply_scan_message(writer, ScanUpsert{broken});
  ASSERT_TRUE(writer.first_error.has_value());
  EXPECT_TRUE(cancel.load());
  apply_scan_message(writer, ScanUpsert{item("late.jar")});
  (void)finish_scan_writes(writer);
  EXPECT_EQ(ids_seen(), (std::set<std::string>{"a.jar"}));
}

// A size walk through many directories and few files writes nothing for a long time. The writes
// before it must not keep the write lock through it: the controller's own writes (here the settings,
// on the controller's connection and thread) wait at most for the busy timeout and would then
// fail with "database is locked". The walk does not go on until the controller has written, which it
// can only while the writer holds no transaction: a writer that kept one open through the walk would
// see the controller fail, whatever the timing of the threads. What the writer held back reaches the
// index while the walk goes on.
TEST_F(WriterFixture, AControllerWriteDuringALongWalkSucceeds) {
  ASSERT_TRUE(index.ok());
  for (int i = 0; i < 150; ++i) dir.mkdir("world/region-" + std::to_string(i) + "/empty");
  const std::filesystem::path world = std::filesystem::canonical(dir.path()) / "world";

  // Every reading of the writer's clock is one millisecond later. Once the walk has taken a tenth
  // of a second, the controller writes; at the first reading after the writer has committed, the
  // walk waits for that write.
  const auto start = ScanWriter::Clock::now();
  auto now = start;
  std::optional<std::thread> controller;
  bool waited = false;
  Status controller_write = Error("never attempted: the walk never looked at the time");
  writer.clock = [&] {
    now += std::chrono::milliseconds(1);
    if (!controller && now - start >= kCommitInterval) {
      controller.emplace([&] {
        Result<index::Index> own = index::open(db);
        controller_write = own ? index::save_settings(*own, records::Settings{}) : Status(own.error());
      });
    } else if (controller && !waited && !writer.in_transaction) {
      controller->join();
      waited = true;
    }
    return now;
  };
  writer.last_progress = start;  // the walk's progress is held back, as it is within a run
  apply_scan_message(writer, ScanUpsert{item("a.jar")});

  records::Item measured = item("world");
  measured.kind = ItemKind::World;
  measured.path = world;
  measured.id = "world:" + world.string();
  SizeCache cache;
  RefreshSummary summary;
  measure_size(measured, 1, cache, cancel, summary, writer);
  if (controller && !waited) controller->join();

  EXPECT_TRUE(waited) << "the writer kept its transaction through the walk";
  EXPECT_EQ(ids_seen(), (std::set<std::string>{"a.jar"})) << "written during the walk; the world's own write waits";
  EXPECT_TRUE(controller_write.ok()) << controller_write.error().chain();
  EXPECT_TRUE(finish_scan_writes(writer).ok());
  EXPECT_EQ(summary.completed, 1u);
  EXPECT_EQ(ids_seen(), (std::set<std::string>{"a.jar", "world"}));
}

// A batch is written in short transactions; before each one, a writer of the same turns that waits for
// the lock goes first. A controller that is waiting when the batch begins writes before the batch's
// first transaction, instead of after the whole batch.
TEST_F(WriterFixture, ABatchLetsAWaitingControllerInBeforeItsTransactions) {
  auto turns = std::make_shared<index::WriteTurns>();
  Result<index::Index> refresh = index::open(db, index::OpenOptions{nullptr, turns});
  ASSERT_TRUE(refresh.ok());
  std::vector<records::Item> batch;
  for (int i = 0; i < 400; ++i) batch.push_back(item("m" + std::to_string(i) + ".jar"));

  // The controller starts its write while the refresh holds the lock; the refresh goes on once it
  // sees the controller waiting.
  auto hold = index::sql::Transaction::begin(refresh->connection(), "BEGIN IMMEDIATE");
  ASSERT_TRUE(hold.ok());
  Status controller_write = Error("not written");
  std::atomic<bool> done{false};
  std::size_t rows_before = 0;
  std::thread controller([&] {
    Result<index::Index> own = index::open(db, index::OpenOptions{nullptr, turns});
    controller_write = own ? index::save_settings(*own, records::Settings{}) : Status(own.error());
    if (own) {
      Result<std::vector<records::Item>> rows = index::query_items(*own, index::ItemQuery{});
      if (rows) rows_before = rows->size();
    }
    done = true;
  });
  while (turns->let_waiting_writers_in(nullptr, std::chrono::milliseconds(0)) && !done) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(hold->commit().ok());

  Status stored = index::store_items_in_turns(*refresh, batch, 1, std::chrono::milliseconds(0));
  controller.join();
  ASSERT_TRUE(stored.ok()) << stored.error().chain();
  ASSERT_TRUE(controller_write.ok()) << controller_write.error().chain();
  EXPECT_LT(rows_before, batch.size()) << "the controller waited for the whole batch";
  EXPECT_EQ(ids_seen().size(), 400u);
}

}  // namespace
}  // namespace larkspan::scanner
