/*
 * Exercises a pool whose tasks run on its own threads and on the thread that calls wait, so a pool
 * without threads still finishes its work. A task returns a Status; wait reports the failure of
 * the task posted earliest, and after a failure or a stop the pool takes no more tasks. Where
 * timing matters, tests hold tasks in place with promises and futures, and polling loops give up
 * after ten seconds.
 */
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/task_pool.hpp"

namespace larkspan::platform {
namespace {

using namespace std::chrono_literals;

TEST(TaskPool, NoTasksEndAtOnceWithAndWithoutThreads) {
  for (unsigned threads : {0U, 3U}) {
    TaskPool pool(threads);
    EXPECT_EQ(pool.threads(), threads);
    EXPECT_FALSE(pool.run_one());
    EXPECT_TRUE(pool.wait().ok());
    EXPECT_FALSE(pool.failed());
  }
}

TEST(TaskPool, TasksStartOldestFirst) {
  // One thread, or only the caller: either way the tasks start in the order they were posted.
  for (unsigned threads : {0U, 1U}) {
    TaskPool pool(threads);
    std::mutex mutex;
    std::vector<int> started;
    for (int i = 0; i < 50; ++i) {
      ASSERT_TRUE(pool.post([&, i](unsigned worker) -> Status {
        // Worker numbers reach the thread count itself, not one less, because the caller running
        // tasks has a number too. With no threads, 0 is the only one.
        EXPECT_LE(worker, threads);
        std::lock_guard lock(mutex);
        started.push_back(i);
        return {};
      }));
    }
    ASSERT_TRUE(pool.wait().ok());
    std::vector<int> expected(50);
    for (int i = 0; i < 50; ++i) expected[static_cast<std::size_t>(i)] = i;
    EXPECT_EQ(started, expected) << threads << " threads";
  }
}

TEST(TaskPool, ManyMoreTasksThanThreadsAllRunOnceOnTheThreadsAndTheCaller) {
  TaskPool pool(2);
  ASSERT_EQ(pool.threads(), 2U);
  constexpr int kTasks = 2000;
  // Atomics can be neither copied nor moved, so the vector gets its full size here and must not
  // grow.
  std::vector<std::atomic<int>> runs(kTasks);
  std::atomic<int> running{0};
  std::atomic<int> most_running{0};
  std::mutex mutex;
  std::set<unsigned> workers;
  for (int i = 0; i < kTasks; ++i) {
    ASSERT_TRUE(pool.post([&, i](unsigned worker) -> Status {
      const int now = running.fetch_add(1) + 1;
      int most = most_running.load();
      // Raises the maximum without a lock. A failed exchange reloads most, so the loop ends once
      // another task has stored a value at least as high: with now 2 and most 1, a concurrent 3
      // makes the exchange fail and 2 > 3 stops it.
      while (now > most && !most_running.compare_exchange_weak(most, now)) {
      }
      runs[static_cast<std::size_t>(i)].fetch_add(1);
      {
        std::lock_guard lock(mutex);
        workers.insert(worker);
      }
      running.fetch_sub(1);
      return {};
    }));
  }
  ASSERT_TRUE(pool.wait().ok());
  for (int i = 0; i < kTasks; ++i) EXPECT_EQ(runs[static_cast<std::size_t>(i)].load(), 1) << "task " << i;
  EXPECT_LE(most_running.load(), 3);  // two threads and the waiting caller
  for (unsigned worker : workers) EXPECT_LE(worker, 2U);
  EXPECT_EQ(pool.queued(), 0U);
}

TEST(TaskPool, TasksPostedByRunningTasksAreWaitedForToo) {
  // A tree of tasks, each posting its children, as a walk of folders does; also with no thread at all.
  for (unsigned threads : {0U, 3U}) {
    TaskPool pool(threads);
    std::atomic<int> ran{0};
    // The tasks hold node by reference, so it has to stay alive until wait returns. Each child is
    // posted while its parent still runs, so unfinished work remains until the last leaf ends.
    std::function<Status(int)> node = [&](int depth) -> Status {
      ran.fetch_add(1);
      if (depth < 6) {
        for (int child = 0; child < 2; ++child) {
          EXPECT_TRUE(pool.post([&node, depth](unsigned) { return node(depth + 1); }));
        }
      }
      return {};
    };
    ASSERT_TRUE(pool.post([&node](unsigned) { return node(0); }));
    ASSERT_TRUE(pool.wait().ok());
    // Depths 0 to 6 double each time: 1 + 2 + 4 + 8 + 16 + 32 + 64 = 127.
    EXPECT_EQ(ran.load(), 127) << threads << " threads";
  }
}

TEST(TaskPool, TheEarliestFailureIsReportedAndLaterTasksDoNotStart) {
  struct Case {
    const char* name;
    unsigned threads;
  };
  for (const Case& c : {Case{"caller only", 0}, Case{"one thread", 1}}) {
    TaskPool pool(c.threads);
    std::atomic<int> last_started{-1};
    for (int i = 0; i < 10; ++i) {
      ASSERT_TRUE(pool.post([&, i](unsigned) -> Status {
        last_started.store(i);
        // Task 6 would fail too, but must not be reached: last_started has to stay at 3.
        if (i == 3 || i == 6) return Error("task " + std::to_string(i) + " failed");
        return {};
      }));
    }
    const Status result = pool.wait();
    ASSERT_FALSE(result.ok()) << c.name;
    EXPECT_EQ(result.error().message(), "task 3 failed") << c.name;
    EXPECT_EQ(last_started.load(), 3) << c.name;
    EXPECT_TRUE(pool.failed()) << c.name;
    // The failure outlasts wait: the pool goes on refusing tasks after the error has been
    // reported.
    EXPECT_FALSE(pool.post([](unsigned) -> Status { return {}; })) << c.name;
  }
}

TEST(TaskPool, TheEarlierTaskWinsWhicheverFailsFirst) {
  // Two tasks run at once and both fail; the error is the one posted first, as a run one by one
  // reports it, whether it fails before or after the other.
  for (const bool earlier_fails_first : {false, true}) {
    TaskPool pool(2);
    // The two promises form a handshake: the first task signals that it runs and waits, and the
    // second releases it once it runs as well. Without this, one failure could come before the
    // other task starts, and that task would then never run.
    std::promise<void> both_started;
    std::shared_future<void> started = both_started.get_future().share();
    std::promise<void> first_ready;
    const auto until_failed = [&pool] {
      const auto deadline = std::chrono::steady_clock::now() + 10s;
      while (!pool.failed() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    };
    ASSERT_TRUE(pool.post([&, started](unsigned) -> Status {
      first_ready.set_value();
      started.wait();
      // Here the later error is already recorded when this task returns, so its own error has to
      // replace it. In the other round the later task waits, and its error must not replace the
      // earlier one.
      if (!earlier_fails_first) until_failed();
      return Error("earlier failure");
    }));
    ASSERT_TRUE(pool.post([&](unsigned) -> Status {
      first_ready.get_future().wait();
      both_started.set_value();
      if (earlier_fails_first) until_failed();
      return Error("later failure");
    }));
    const Status result = pool.wait();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message(), "earlier failure") << "earlier fails first: " << earlier_fails_first;
  }
}

TEST(TaskPool, AThrowingTaskFailsWithItsMessage) {
  TaskPool pool(1);
  // The exception must be caught on the pool's side and turned into an error, since one that
  // escapes a thread's function ends the whole process.
  ASSERT_TRUE(pool.post([](unsigned) -> Status { throw std::runtime_error("disk on fire"); }));
  const Status result = pool.wait();
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message(), "a task failed: disk on fire");
}

TEST(TaskPool, StopDropsQueuedTasksAndLetsTheRunningOneEnd) {
  TaskPool pool(1);
  std::promise<void> started;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> first_ended{false};
  ASSERT_TRUE(pool.post([&, released](unsigned) -> Status {
    started.set_value();
    released.wait();
    first_ended.store(true);
    return {};
  }));
  // Once the first task is running, the only thread is busy, so the five tasks posted next stay
  // queued.
  started.get_future().wait();
  auto held = std::make_shared<int>(7);
  std::atomic<int> later_runs{0};
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(pool.post([&later_runs, held](unsigned) -> Status {
      later_runs.fetch_add(1);
      return {};
    }));
  }
  // One reference here and one in each of the five queued tasks.
  EXPECT_EQ(held.use_count(), 6);
  // stop waits for the running task, which ends only when this thread sets release, so calling it
  // here directly would deadlock.
  std::thread stopper([&pool] { pool.stop(); });
  // The dropped tasks let go of what they held while the running one still runs.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (held.use_count() != 1 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(held.use_count(), 1);
  EXPECT_EQ(pool.queued(), 0U);
  // Still false, so the queue was emptied before the running task ended and not as a result of its
  // end.
  EXPECT_FALSE(first_ended.load());
  release.set_value();
  stopper.join();
  EXPECT_TRUE(first_ended.load());
  EXPECT_EQ(later_runs.load(), 0);
  EXPECT_EQ(pool.threads(), 0U);
  EXPECT_FALSE(pool.post([](unsigned) -> Status { return {}; }));
  // Dropped tasks do not count as failures, and wait does not block on them.
  EXPECT_TRUE(pool.wait().ok());
}

}  // namespace
}  // namespace larkspan::platform
