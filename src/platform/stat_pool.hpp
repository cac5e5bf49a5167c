#pragma once
// Threads that read the metadata of the entries of one large directory listing together with the
// caller. A walk of many small files spends most of its time in one fstatat per file; the calls for
// different names are independent, so several run at once.

#include <sys/stat.h>

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <span>

#include "platform/task_pool.hpp"

namespace larkspan::platform {

struct StatJob {
  const char* name = nullptr;  // one component, relative to the directory descriptor
  struct stat st {};
  int error = 0;  // errno of a failed fstatat, 0 on success
};

class StatPool {
 public:
  // Starts up to `helpers` threads; with none (or none that could start) the caller does all calls.
  explicit StatPool(unsigned helpers);
  ~StatPool();
  StatPool(const StatPool&) = delete;
  StatPool& operator=(const StatPool&) = delete;

  // fstatat(dir_fd, name, AT_SYMLINK_NOFOLLOW) for every job; returns when all are done.
  void stat_all(int dir_fd, std::span<StatJob> jobs);

 private:
  struct Work;
  static void run_jobs(Work& work);

  std::mutex mutex_;
  std::condition_variable finished_;  // a call's last job done
  TaskPool pool_;                     // last: stopped before the rest goes
};

}  // namespace larkspan::platform
