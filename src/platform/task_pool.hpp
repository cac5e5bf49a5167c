#pragma once
// A few threads that run queued tasks, oldest first, beside callers that may run queued tasks
// themselves. Tasks are numbered in the order they are posted; once one fails, the tasks posted after
// it are not started, and wait() returns the error of the earliest failed task, so a run reports what
// running the tasks one by one would have reported.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "records/error.hpp"

namespace larkspan::platform {

class TaskPool {
 public:
  // `worker` says who runs the task: 0 for a caller, 1 to threads() for the pool's own threads.
  using Task = std::function<Status(unsigned worker)>;

  // No threads until start(): a pool without any is a queue its callers work through.
  TaskPool() = default;
  explicit TaskPool(unsigned threads);
  // Stops the pool: see stop().
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  // Starts up to `count` more threads, fewer (or none) when the system gives no more. Called by the
  // pool's owner, never together with stop(). Returns how many threads the pool has now.
  unsigned start(unsigned count);
  unsigned threads() const;

  // Queues a task and wakes one thread for it. False, and the task is dropped, once a task has failed
  // or the pool is stopped.
  bool post(Task task);
  // Runs the oldest queued task on the calling thread; false when none was queued.
  bool run_one();
  // Tasks queued and not yet started.
  std::size_t queued() const;
  bool failed() const;
  // Runs queued tasks on the calling thread too, until none is queued or running; the error of the
  // earliest failed task.
  Status wait();
  // Drops the tasks not started, lets the running ones end and joins the threads. A task dropped here
  // is destroyed outside the pool's lock, so it may hold what its owner's lock guards.
  void stop();

 private:
  struct Queued {
    std::size_t number = 0;
    Task task;
  };
  // Takes the oldest task that may still start; the lock is held.
  std::optional<Queued> take_locked();
  void run(Queued& queued, unsigned worker);
  void thread_loop(unsigned worker);

  mutable std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable idle_;
  std::deque<Queued> queue_;                  // guarded by mutex_
  std::size_t running_ = 0;                   // guarded by mutex_
  std::size_t posted_ = 0;                    // guarded by mutex_
  std::optional<std::size_t> failed_number_;  // guarded by mutex_
  std::optional<Error> failed_;               // guarded by mutex_
  unsigned thread_count_ = 0;                 // guarded by mutex_
  bool stopping_ = false;                     // guarded by mutex_
  std::vector<std::thread> threads_;          // the owner's: changed by start() and stop() only
};

}  // namespace larkspan::platform
