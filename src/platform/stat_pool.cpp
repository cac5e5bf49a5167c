#include "platform/stat_pool.hpp"

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <system_error>

namespace larkspan::platform {

namespace {

constexpr std::size_t kJobsPerClaim = 8;

}  // namespace

// One call's jobs. Helpers keep it alive while they hold it, so a helper that wakes late only finds
// it used up, never the jobs of a later call.
struct StatPool::Work {
  int dir_fd = -1;
  std::span<StatJob> jobs;
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> done{0};
  StatPool* pool = nullptr;
};

StatPool::StatPool(unsigned helpers) {
  try {
    for (unsigned i = 0; i < helpers; ++i) {
      helpers_.emplace_back([this] {
        std::shared_ptr<Work> seen;
        for (;;) {
          std::shared_ptr<Work> work;
          {
            std::unique_lock lock(mutex_);
            posted_.wait(lock, [&] { return stopping_ || (work_ != nullptr && work_ != seen); });
            if (stopping_) return;
            work = work_;
          }
          seen = work;
          run_jobs(*work);
        }
      });
    }
  } catch (const std::system_error&) {
    // Fewer threads than asked: the caller and the running ones share the calls.
  }
}

StatPool::~StatPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  posted_.notify_all();
  for (std::thread& helper : helpers_) helper.join();
}

void StatPool::run_jobs(Work& work) {
  const std::size_t count = work.jobs.size();
  for (;;) {
    const std::size_t first = work.next.fetch_add(kJobsPerClaim);
    if (first >= count) return;
    const std::size_t end = std::min(count, first + kJobsPerClaim);
    for (std::size_t i = first; i < end; ++i) {
      StatJob& job = work.jobs[i];
      job.error = ::fstatat(work.dir_fd, job.name, &job.st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
    }
    if (work.done.fetch_add(end - first) + (end - first) == count) {
      std::lock_guard lock(work.pool->mutex_);
      work.pool->finished_.notify_all();
    }
  }
}

void StatPool::stat_all(int dir_fd, std::span<StatJob> jobs) {
  if (jobs.empty()) return;
  auto work = std::make_shared<Work>();
  work->dir_fd = dir_fd;
  work->jobs = jobs;
  work->pool = this;
  if (!helpers_.empty()) {
    {
      std::lock_guard lock(mutex_);
      work_ = work;
    }
    posted_.notify_all();
  }
  run_jobs(*work);
  std::unique_lock lock(mutex_);
  finished_.wait(lock, [&] { return work->done.load() == jobs.size(); });
  if (work_ == work) work_.reset();
}

}  // namespace larkspan::platform
