// The worker mode of the size phase: every item comes back and is measured, and the phase never
// ends with a worker thread still running.

#include <gtest/gtest.h>

#include <stdexcept>

#include "index/index.hpp"
#include "scanner/metadata_worker.hpp"
#include "scanner/refresh_summary.hpp"
#include "scanner/refresh_writer.hpp"
#include "support/temp_dir.hpp"

namespace larkspan::scanner {
namespace {

using records::ItemKind;

struct WorkerFixture : ::testing::Test {
  testing::TempDir dir;
  std::filesystem::path base = std::filesystem::canonical(dir.path());
  Result<index::Index> index = index::open(base / "index.db");
  std::atomic<bool> cancel{false};
  RefreshSummary summary;
  SizeCache cache;

  // Mods that are plain files, more than the result channel holds, so workers wait on it.
  std::vector<records::Item> mods(int count) {
    std::vector<records::Item> out;
    for (int i = 0; i < count; ++i) {
      const std::string name = "mod-" + std::to_string(i) + ".jar";
      dir.write(name, "not really a jar");
      records::Item item;
      item.kind = ItemKind::Mod;
      item.path = base / name;
      item.root = base;
      item.name = name;
      item.id = "mod:" + item.path.string();
      out.push_back(std::move(item));
    }
    return out;
  }
};

TEST_F(WorkerFixture, EveryItemIsMeasuredAndCounted) {
  ASSERT_TRUE(index.ok());
  ScanWriter writer{*index, true, 1, [](RefreshEvent) { return true; }, cancel};
  const Status status = run_metadata_workers(mods(40), 40, cache, cancel, summary, writer);
  ASSERT_TRUE(status.ok()) << status.error().chain();
  EXPECT_EQ(summary.completed, 40u);
  EXPECT_FALSE(summary.cancelled);
}

// Started before the versions and instances are measured: every item they read waits, however many,
// until the measuring takes it; workers left before that stop and are joined, without cancelling the
// run (a thread left running would end the process).
TEST_F(WorkerFixture, WorkersStartedAheadAreMeasuredLaterOrJoinedWhenLeft) {
  ASSERT_TRUE(index.ok());
  ScanWriter writer{*index, true, 1, [](RefreshEvent) { return true; }, cancel};
  { MetadataWorkers left(mods(64), cancel, nullptr, 0); }
  EXPECT_FALSE(cancel.load());

  MetadataWorkers ahead(mods(40), cancel, nullptr, 0);
  const Status status = ahead.measure_all(40, cache, summary, writer, nullptr);
  ASSERT_TRUE(status.ok()) << status.error().chain();
  EXPECT_EQ(summary.completed, 40u);
  EXPECT_FALSE(summary.cancelled);
}

TEST_F(WorkerFixture, AnExceptionWhileMeasuringStopsAndJoinsTheWorkersBeforeItLeaves) {
  ASSERT_TRUE(index.ok());
  // The first progress message of the measurement throws (as an event send that cannot allocate
  // would); the workers may be waiting on a full result channel at that moment.
  ScanWriter writer{*index, true, 1,
                    [](RefreshEvent event) -> bool {
                      if (std::holds_alternative<ProgressEvent>(event)) throw std::runtime_error("send failed");
                      return true;
                    },
                    cancel};
  EXPECT_THROW(run_metadata_workers(mods(64), 64, cache, cancel, summary, writer), std::runtime_error);
  EXPECT_TRUE(cancel.load());
}

}  // namespace
}  // namespace larkspan::scanner
