#include "platform/stat_pool.hpp"

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>

namespace larkspan::platform {

namespace {

constexpr std::size_t kJobsPerClaim = 8;

}  // namespace

// One call's jobs, kept alive by every helper posted for it.
struct StatPool::Work {
  int dir_fd = -1;
  std::span<StatJob> jobs;
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> done{0};
  StatPool* pool = nullptr;
};

StatPool::StatPool(unsigned helpers) : pool_(helpers) {}

StatPool::~StatPool() = default;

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
  // One helper per claim beyond the caller's first, as many as there are threads. A helper that starts
  // late only finds the calls used up: it holds the work, never the jobs of a later call.
  const std::size_t claims = (jobs.size() + kJobsPerClaim - 1) / kJobsPerClaim;
  const std::size_t helpers = std::min<std::size_t>(pool_.threads(), claims - 1);
  for (std::size_t i = 0; i < helpers; ++i) {
    pool_.post([work](unsigned) {
      run_jobs(*work);
      return Status{};
    });
  }
  run_jobs(*work);
  std::unique_lock lock(mutex_);
  finished_.wait(lock, [&] { return work->done.load() == jobs.size(); });
}

}  // namespace larkspan::platform
