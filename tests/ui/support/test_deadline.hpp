#pragma once
// A deadline for each window test: a test still running after it (a chooser nobody answers, a wait
// for a window property that never comes) fails with its name instead of hanging until CTest kills
// the whole program. A thread of its own keeps the time, so a blocked interface thread cannot stop it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace larkspan::testing {

class TestDeadline : public ::testing::EmptyTestEventListener {
 public:
  // LARKSPAN_TEST_DEADLINE (seconds) overrides `limit`.
  explicit TestDeadline(std::chrono::seconds limit) : limit_(limit) {
    if (const char* value = std::getenv("LARKSPAN_TEST_DEADLINE")) {
      const long seconds = std::strtol(value, nullptr, 10);
      if (seconds > 0) limit_ = std::chrono::seconds(seconds);
    }
    watcher_ = std::thread([this] { watch(); });
  }
  ~TestDeadline() override {
    {
      std::lock_guard lock(mutex_);
      ending_ = true;
    }
    changed_.notify_all();
    watcher_.join();
  }

  void OnTestStart(const ::testing::TestInfo& test) override {
    std::lock_guard lock(mutex_);
    running_ = std::string(test.test_suite_name()) + "." + test.name();
    deadline_ = std::chrono::steady_clock::now() + limit_;
    changed_.notify_all();
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    std::lock_guard lock(mutex_);
    running_.clear();
    changed_.notify_all();
  }

 private:
  void watch() {
    std::unique_lock lock(mutex_);
    while (!ending_) {
      if (running_.empty()) {
        changed_.wait(lock);
        continue;
      }
      if (changed_.wait_until(lock, deadline_) == std::cv_status::timeout && !running_.empty() &&
          std::chrono::steady_clock::now() >= deadline_) {
        const std::string message = "\n[  FAILED  ] " + running_ + ": still running after " +
                                    std::to_string(limit_.count()) + " s; ended instead of hanging\n";
        (void)!::write(2, message.data(), message.size());
        std::_Exit(1);
      }
    }
  }

  std::chrono::seconds limit_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string running_;
  std::chrono::steady_clock::time_point deadline_;
  bool ending_ = false;
  std::thread watcher_;
};

// Adds the deadline to the test program's listeners (which then own it).
inline void install_test_deadline(std::chrono::seconds limit = std::chrono::seconds(300)) {
  ::testing::UnitTest::GetInstance()->listeners().Append(new TestDeadline(limit));
}

}  // namespace larkspan::testing
