#include "operations/file_jobs.hpp"

#include <utility>

namespace larkspan::operations {

FileJobs::FileJobs(unsigned threads, std::size_t buffer_bytes) : buffer_bytes_(buffer_bytes), wanted_threads_(threads) {
  buffers_.push_back(std::make_unique<char[]>(buffer_bytes_));
}

FileJobs::~FileJobs() {
  // Jobs not started are dropped: they hold handles the caller is about to close.
  pool_.stop();
}

bool FileJobs::add(Job job) {
  if (pool_.failed()) return false;
  // The threads start with the second job: a single file is taken by the caller in wait().
  if (++added_ == 2 && wanted_threads_ > 0) {
    // Each thread's buffer is made before the threads start: they read the list without a lock.
    for (unsigned i = 0; i < wanted_threads_; ++i) buffers_.push_back(std::make_unique<char[]>(buffer_bytes_));
    pool_.start(wanted_threads_);
  }
  if (!pool_.post([this, job = std::move(job)](unsigned worker) { return job(buffers_[worker].get()); })) return false;
  // Two waiting jobs per thread keep every thread busy; beyond that the caller helps.
  const std::size_t threads = pool_.threads();
  const std::size_t most_waiting = threads == 0 ? (added_ == 1 && wanted_threads_ > 0 ? 1 : 0) : 2 * threads;
  while (pool_.queued() > most_waiting && !pool_.failed()) pool_.run_one();
  return !pool_.failed();
}

Status FileJobs::wait() { return pool_.wait(); }

}  // namespace larkspan::operations
