#pragma once
// Runs test code with file permissions binding, also when the tests run as root.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <thread>

namespace larkspan::testing {

// Runs `body` on a thread of its own whose effective capabilities lack the two that let root read
// any directory, so that permission bits count as they do for a normal user. Capabilities belong
// to a thread on Linux, so the rest of the test process keeps them. Returns false when they could
// not be dropped.
inline bool run_as_plain_user(const std::function<void()>& body) {
  bool dropped = false;
  std::thread worker([&] {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0) return;
    const int caps[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH};
    for (int cap : caps) data[cap / 32].effective &= ~(1u << (cap % 32));
    if (::syscall(SYS_capset, &header, data) != 0) return;
    dropped = true;
    body();
  });
  worker.join();
  return dropped;
}

}  // namespace larkspan::testing
