#pragma once
// A child process this program started, polled without blocking and always reaped.

#include <sys/types.h>

#include <cstdint>
#include <optional>

#include "platform/process_starter.hpp"

namespace larkspan::platform {

class ChildProcess final : public StartedProcess {
 public:
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  ~ChildProcess() override;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

  // Reaps the child when it has ended; once reaped, the same exit code is reported again.
  Result<std::optional<uint32_t>> try_wait() override;

 private:
  pid_t pid_;
  std::optional<uint32_t> exit_code_;
};

}  // namespace larkspan::platform
