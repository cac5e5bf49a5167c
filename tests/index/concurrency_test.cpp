#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "index/annotations.hpp"
#include "index/item_query.hpp"
#include "index/item_store.hpp"
#include "item_fixture.hpp"
#include "sql_helpers.hpp"

namespace larkspan::index {
namespace {

using Clock = std::chrono::steady_clock;
using testing::IndexTest;
using testing::world;

// A refresh batch on its own thread and connection holds the write lock for `hold`; meanwhile this thread
// reads and writes through its own connection.
class TwoConnections : public IndexTest {
 protected:
  std::future<Status> start_writer(std::chrono::milliseconds hold) {
    return std::async(std::launch::async, [path = path(), hold, this]() -> Status {
      auto writer = open(path);
      if (!writer) return writer.error();
      auto transaction = sql::Transaction::begin(writer->connection(), "BEGIN IMMEDIATE");
      if (!transaction) return transaction.error();
      if (auto status = upsert_item(*writer, world("/mc/saves/New"), 2); !status) return status;
      locked_.store(true);
      std::this_thread::sleep_for(hold);
      return transaction->commit();
    });
  }
  void wait_for_lock() {
    while (!locked_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::atomic<bool> locked_{false};
};

TEST_F(TwoConnections, ReadersSeeTheLastCommitAndWritersWaitForTheBatch) {
  auto existing = world("/mc/saves/Old");
  store({existing});
  auto writer = start_writer(std::chrono::milliseconds(400));
  wait_for_lock();

  // Reading is not blocked and sees only what was committed.
  const auto read_start = Clock::now();
  auto items = query_items(index(), ItemQuery{});
  ASSERT_TRUE(items.ok()) << items.error().message();
  EXPECT_EQ(testing::names(*items), std::vector<std::string>{"Old"});
  EXPECT_LT(Clock::now() - read_start, std::chrono::milliseconds(300));

  // Writing waits for the batch (well within the busy time-out) and then succeeds.
  const auto write_start = Clock::now();
  auto status = set_annotations(index(), existing.id, true, {"kept"});
  ASSERT_TRUE(status.ok()) << status.error().message();
  EXPECT_GE(Clock::now() - write_start, std::chrono::milliseconds(200));
  ASSERT_TRUE(writer.get().ok());

  auto after = query_items(index(), ItemQuery{});
  ASSERT_TRUE(after.ok());
  EXPECT_EQ(testing::names(*after), (std::vector<std::string>{"New", "Old"}));
  EXPECT_TRUE(after->at(1).favorite);
}

TEST_F(TwoConnections, AWriterBlockedPastTheBusyTimeoutFails) {
  auto existing = world("/mc/saves/Old");
  store({existing});
  auto writer = start_writer(std::chrono::milliseconds(kBusyTimeoutMs + 1500));
  wait_for_lock();
  const auto start = Clock::now();
  auto status = mark_opened(index(), existing.id);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(), "database is locked");
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(kBusyTimeoutMs - 100));
  ASSERT_TRUE(writer.get().ok());
  // Nothing half-written: the connection works again once the batch is done.
  EXPECT_TRUE(mark_opened(index(), existing.id).ok());
}

TEST_F(TwoConnections, OpeningWhileABatchHoldsTheLockWaitsForIt) {
  store({world("/mc/saves/Old")});
  auto writer = start_writer(std::chrono::milliseconds(400));
  wait_for_lock();
  // The schema batch must wait within the busy time-out like any writer, not fail at once.
  const auto start = Clock::now();
  auto second = open(path());
  ASSERT_TRUE(second.ok()) << second.error().message();
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(200));
  ASSERT_TRUE(writer.get().ok());
}

}  // namespace
}  // namespace larkspan::index
