#include "platform/process_child.hpp"

#include <sys/wait.h>

#include <cerrno>
#include <thread>

#include "platform/os_error.hpp"

namespace larkspan::platform {
namespace {

// How a reaped child ended, as one exit code.
uint32_t exit_code_of(const siginfo_t& info) {
  if (info.si_code == CLD_EXITED) {
    return static_cast<uint32_t>(info.si_status);
  }
  return 128U + static_cast<uint32_t>(info.si_status);  // CLD_KILLED or CLD_DUMPED
}

// One non-blocking look: none while running, the exit code once reaped, or the errno.
std::optional<uint32_t> poll_child(pid_t pid, int& error) {
  for (;;) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG) != 0) {
      if (errno == EINTR) {
        continue;
      }
      error = errno;
      return std::nullopt;
    }
    error = 0;
    if (info.si_pid == 0) {
      return std::nullopt;  // still running
    }
    return exit_code_of(info);
  }
}

}  // namespace

Result<std::optional<uint32_t>> ChildProcess::try_wait() {
  if (exit_code_) {
    return exit_code_;
  }
  int error = 0;
  std::optional<uint32_t> code = poll_child(pid_, error);
  if (error != 0) {
    return os_error(error);
  }
  exit_code_ = code;
  return code;
}

ChildProcess::~ChildProcess() {
  if (exit_code_) {
    return;
  }
  int error = 0;
  if (poll_child(pid_, error) || error != 0) {
    return;  // reaped now, or not ours to reap any more
  }
  // Still running: the program keeps running on its own, and a thread of its own waits for
  // its end so that it never lingers as a zombie. Nothing is killed.
  const pid_t pid = pid_;
  try {
    std::thread([pid] {
      siginfo_t info{};
      while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED) != 0 && errno == EINTR) {
      }
    }).detach();
  } catch (...) {
    // No thread could be made: the child is left to be reaped when this program ends.
  }
}

}  // namespace larkspan::platform
