#pragma once
// Threads that read the index beside its own connection, each through a read-only connection of its
// own, opened on that thread when it is first needed and kept, like the thread, until the helpers
// end. A long list is read by all of them at once (see split_list_read.hpp).

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "index/sqlite_db.hpp"

namespace larkspan::index {

class ReadHelpers {
 public:
  // Work for one helper: its connection, or null when it could not be opened.
  using Work = std::function<void(sql::Connection* connection)>;

  // `count` helpers for the database file at `absolute_path`; they start with the first run().
  ReadHelpers(std::string absolute_path, unsigned count);
  ~ReadHelpers();
  ReadHelpers(const ReadHelpers&) = delete;
  ReadHelpers& operator=(const ReadHelpers&) = delete;

  // How many helpers there are (or will be, once started).
  unsigned count() const { return wanted_; }

  // Runs `work` once on every helper and `beside` on the calling thread meanwhile, and returns when
  // both are done (only the helpers whose threads could be started run it). Neither may throw.
  void run(const Work& work, const std::function<void()>& beside);

 private:
  void start_threads();
  // Serves the runs after the `seen`th.
  void serve(std::size_t seen);

  std::string path_;
  unsigned wanted_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const Work* work_ = nullptr;  // guarded by mutex_
  std::size_t round_ = 0;       // guarded by mutex_: counts the runs
  std::size_t busy_ = 0;        // guarded by mutex_: helpers still on the current run
  bool stopping_ = false;       // guarded by mutex_
  std::vector<std::thread> threads_;
};

}  // namespace larkspan::index
