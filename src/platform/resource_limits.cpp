#include "platform/resource_limits.hpp"

#include <sys/resource.h>

#include <cstdio>

#include "platform/os_error.hpp"

namespace larkspan::platform {

namespace {

rlim_t kernel_open_file_ceiling() {
  rlim_t value = 0;
  if (std::FILE* file = std::fopen("/proc/sys/fs/nr_open", "re")) {
    unsigned long long read = 0;
    if (std::fscanf(file, "%llu", &read) == 1) value = static_cast<rlim_t>(read);
    std::fclose(file);
  }
  return value;
}

}  // namespace

Result<uint64_t> raise_open_file_limit() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return last_os_error();
  if (limit.rlim_cur != limit.rlim_max) {
    struct rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &raised) != 0) {
      // An unlimited hard limit cannot be taken as the soft limit for descriptors; the kernel's
      // own ceiling is the highest value that can be.
      if (limit.rlim_max != RLIM_INFINITY) return last_os_error();
      raised.rlim_cur = kernel_open_file_ceiling();
      if (raised.rlim_cur <= limit.rlim_cur || ::setrlimit(RLIMIT_NOFILE, &raised) != 0) return last_os_error();
    }
    limit = raised;
  }
  return static_cast<uint64_t>(limit.rlim_cur);
}

}  // namespace larkspan::platform
