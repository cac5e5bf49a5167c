#pragma once
// Starting external programs: an argument vector, never a shell and never a search along PATH.
// The starter is an interface so that callers can be tested with a recording stand-in.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "records/error.hpp"

namespace larkspan::platform {

struct ProcessSpec {
  std::filesystem::path program;  // absolute; it is started as it stands
  std::vector<std::string> args;  // the arguments after the program itself, in order
  std::filesystem::path working_dir;
};

// A program that was started. Looking at it never blocks; dropping it never ends it.
class StartedProcess {
 public:
  virtual ~StartedProcess() = default;
  // None while the program runs, else its exit code (a program ended by a signal reports
  // 128 plus the signal number, as shells do), or the system's error.
  virtual Result<std::optional<uint32_t>> try_wait() = 0;
};

class ProcessStarter {
 public:
  virtual ~ProcessStarter() = default;
  virtual Result<std::unique_ptr<StartedProcess>> start(const ProcessSpec& request) = 0;
};

// The real starter: posix_spawn of `program` with argv = {program, args...} in `working_dir`,
// standard input from /dev/null, standard output and error inherited, every other descriptor
// closed, a new session, an empty signal mask and every signal at its default action.
// The system decides what runs: a native program or a script with an interpreter line starts,
// anything else fails with the system's error.
ProcessStarter& system_process_starter();

}  // namespace larkspan::platform
