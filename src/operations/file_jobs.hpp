#pragma once
// Work on many files at once: copying and hashing one file while another is written or flushed.
// Jobs are numbered in the order they are added; once one fails, the jobs after it are skipped, and
// the error returned is that of the earliest failed job, so a run reports what one that took the
// files one by one would have reported. Each thread has its own zero-filled read buffer.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "platform/task_pool.hpp"
#include "records/error.hpp"

namespace larkspan::operations {

class FileJobs {
 public:
  // A job gets a buffer of `buffer_bytes` for its reads.
  using Job = std::function<Status(char* buffer)>;

  // Up to `threads` threads beside the caller, started with the second job; none (or none that could
  // be started): the caller runs every job itself.
  FileJobs(unsigned threads, std::size_t buffer_bytes);
  ~FileJobs();
  FileJobs(const FileJobs&) = delete;
  FileJobs& operator=(const FileJobs&) = delete;

  // Queues a job. While the queue is full the caller takes the oldest queued job itself. False once a
  // job has failed: the caller stops adding and calls wait().
  bool add(Job job);
  // Waits until every added job has ended; the error of the earliest failed job.
  Status wait();

 private:
  std::size_t buffer_bytes_;
  unsigned wanted_threads_;
  std::size_t added_ = 0;  // the caller's
  // One buffer per worker of the pool: the caller's first, then one per thread.
  std::vector<std::unique_ptr<char[]>> buffers_;
  platform::TaskPool pool_;  // last: stopped before the buffers go
};

}  // namespace larkspan::operations
