#include "operations/file_jobs.hpp"

#include <system_error>

namespace larkspan::operations {

FileJobs::FileJobs(unsigned threads, std::size_t buffer_bytes)
    : buffer_bytes_(buffer_bytes), wanted_threads_(threads), caller_buffer_(std::make_unique<char[]>(buffer_bytes)) {}

void FileJobs::start_threads() {
  try {
    for (unsigned i = 0; i < wanted_threads_; ++i) threads_.emplace_back([this] { worker_loop(); });
  } catch (const std::system_error&) {
    // Fewer threads: the caller takes what they do not.
  }
}

FileJobs::~FileJobs() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Jobs not started are dropped: they hold handles the caller is about to close.
    queue_.clear();
  }
  work_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void FileJobs::run(Queued& queued, char* buffer) {
  Status result = queued.job(buffer);
  queued.job = nullptr;  // what the job holds goes before the caller is told it ended
  std::lock_guard lock(mutex_);
  if (!result && (!failed_number_ || queued.number < *failed_number_)) {
    failed_number_ = queued.number;
    failed_ = result.error();
  }
  --running_;
  if (running_ == 0 && queue_.empty()) idle_.notify_all();
}

void FileJobs::worker_loop() {
  const std::unique_ptr<char[]> buffer = std::make_unique<char[]>(buffer_bytes_);
  for (;;) {
    Queued queued;
    {
      std::unique_lock lock(mutex_);
      work_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      queued = std::move(queue_.front());
      queue_.pop_front();
      ++running_;
      // A job after a failed one is not started.
      if (failed_number_ && queued.number > *failed_number_) {
        --running_;
        if (running_ == 0 && queue_.empty()) idle_.notify_all();
        continue;
      }
    }
    run(queued, buffer.get());
  }
}

bool FileJobs::add(Job job) {
  std::unique_lock lock(mutex_);
  if (failed_) return false;
  queue_.push_back(Queued{added_++, std::move(job)});
  // The threads start with the second job: a single file is taken by the caller in wait().
  if (added_ == 2 && wanted_threads_ > 0) {
    lock.unlock();
    start_threads();
    lock.lock();
  }
  if (!threads_.empty()) work_.notify_one();
  // Two waiting jobs per thread keep every thread busy; beyond that the caller helps.
  const std::size_t most_waiting = threads_.empty() ? (added_ == 1 && wanted_threads_ > 0 ? 1 : 0) : 2 * threads_.size();
  while (queue_.size() > most_waiting && !failed_) {
    Queued oldest = std::move(queue_.front());
    queue_.pop_front();
    ++running_;
    lock.unlock();
    run(oldest, caller_buffer_.get());
    lock.lock();
  }
  return !failed_;
}

Status FileJobs::wait() {
  std::unique_lock lock(mutex_);
  // The caller takes queued jobs too, rather than only waiting for them.
  while (!queue_.empty()) {
    Queued oldest = std::move(queue_.front());
    queue_.pop_front();
    if (failed_number_ && oldest.number > *failed_number_) continue;
    ++running_;
    lock.unlock();
    run(oldest, caller_buffer_.get());
    lock.lock();
  }
  idle_.wait(lock, [this] { return running_ == 0 && queue_.empty(); });
  if (failed_) return *failed_;
  return {};
}

}  // namespace larkspan::operations
