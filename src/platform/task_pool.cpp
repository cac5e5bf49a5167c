#include "platform/task_pool.hpp"

#include <exception>
#include <new>
#include <string>
#include <system_error>
#include <utility>

namespace larkspan::platform {

namespace {

// A task that throws fails like one that returns its error: a thread of the pool never ends the program.
Status run_caught(TaskPool::Task& task, unsigned worker) {
  try {
    return task(worker);
  } catch (const std::bad_alloc&) {
    return Error("out of memory while running a task");
  } catch (const std::exception& e) {
    return Error(std::string("a task failed: ") + e.what());
  }
}

}  // namespace

TaskPool::TaskPool(unsigned threads) { start(threads); }

TaskPool::~TaskPool() { stop(); }

unsigned TaskPool::start(unsigned count) {
  for (unsigned i = 0; i < count; ++i) {
    const auto worker = static_cast<unsigned>(threads_.size() + 1);
    try {
      threads_.emplace_back([this, worker] { thread_loop(worker); });
    } catch (const std::system_error&) {
      break;  // fewer threads: the callers take what they do not
    }
    std::lock_guard lock(mutex_);
    thread_count_ = worker;
  }
  return threads();
}

unsigned TaskPool::threads() const {
  std::lock_guard lock(mutex_);
  return thread_count_;
}

bool TaskPool::post(Task task) {
  {
    std::lock_guard lock(mutex_);
    if (failed_ || stopping_) return false;
    queue_.push_back(Queued{posted_++, std::move(task)});
    if (thread_count_ == 0) return true;
  }
  work_.notify_one();
  return true;
}

std::optional<TaskPool::Queued> TaskPool::take_locked() {
  while (!queue_.empty()) {
    Queued oldest = std::move(queue_.front());
    queue_.pop_front();
    // A task after a failed one is not started.
    if (failed_number_ && oldest.number > *failed_number_) continue;
    ++running_;
    return oldest;
  }
  return std::nullopt;
}

void TaskPool::run(Queued& queued, unsigned worker) {
  Status result = run_caught(queued.task, worker);
  queued.task = nullptr;  // what the task holds goes before anyone is told it ended
  std::lock_guard lock(mutex_);
  if (!result && (!failed_number_ || queued.number < *failed_number_)) {
    failed_number_ = queued.number;
    failed_ = result.error();
  }
  --running_;
  // Also with tasks left queued: a waiting caller runs them when the pool has no thread for them.
  if (running_ == 0) idle_.notify_all();
}

void TaskPool::thread_loop(unsigned worker) {
  for (;;) {
    std::optional<Queued> queued;
    {
      std::unique_lock lock(mutex_);
      work_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      queued = take_locked();
    }
    if (queued) run(*queued, worker);
  }
}

bool TaskPool::run_one() {
  std::optional<Queued> queued;
  {
    std::lock_guard lock(mutex_);
    queued = take_locked();
  }
  if (!queued) return false;
  run(*queued, 0);
  return true;
}

std::size_t TaskPool::queued() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

bool TaskPool::failed() const {
  std::lock_guard lock(mutex_);
  return failed_.has_value();
}

Status TaskPool::wait() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (std::optional<Queued> queued = take_locked()) {
      lock.unlock();
      run(*queued, 0);
      lock.lock();
      continue;
    }
    if (running_ == 0) break;
    idle_.wait(lock);
  }
  if (failed_) return *failed_;
  return {};
}

void TaskPool::stop() {
  std::deque<Queued> dropped;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(queue_);
  }
  work_.notify_all();
  dropped.clear();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
  std::lock_guard lock(mutex_);
  thread_count_ = 0;
}

}  // namespace larkspan::platform
