#pragma once
// Starting a prepared launcher or a bound script, and looking at it afterwards without blocking.
// A started program is never waited for, ended or otherwise controlled.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "launchers/launch_command.hpp"
#include "platform/process_starter.hpp"
#include "records/error.hpp"

namespace larkspan::launchers {

class LaunchedProcess {
 public:
  // How the program was started: a launcher directly, or a script (through its interpreter, or
  // opened as a file of its own).
  enum class Via { Spawned, Shell };

  LaunchedProcess(Via via, std::unique_ptr<platform::StartedProcess> process)
      : via_(via), process_(std::move(process)) {}

  Via via() const { return via_; }

  // None while the program runs, else its exit code, or the system's error. Never blocks.
  Result<std::optional<uint32_t>> try_wait() { return process_->try_wait(); }

 private:
  Via via_;
  std::unique_ptr<platform::StartedProcess> process_;
};

// How long a started launcher or script is left to run before it is looked at once: long enough
// for one that fails at once to have ended.
inline constexpr std::chrono::milliseconds kLaunchWait{250};

// Sleeps `wait` on the calling thread, then looks at the process once (never blocking beyond that).
Result<std::optional<uint32_t>> look_after_start(LaunchedProcess& process, std::chrono::milliseconds wait = kLaunchWait);

// Starts the command's program with its arguments in its working directory. A failure gives
// "无法打开启动器：{}" (the program's display text) with the system's error as the cause.
Result<LaunchedProcess> spawn_launcher(const LaunchCommand& command,
                                       platform::ProcessStarter& starter = platform::system_process_starter());

inline constexpr std::string_view kLauncherStartFailure = "无法打开启动器：";

// Opens a program or script by itself, in the command's working directory, without arguments.
// The system decides what the file is: an executable script starts, a file the system has no
// handler for fails with `failure_text` followed by the program's display text, and the system's
// error as the cause. No shell, interpreter or elevation is ever brought in.
Result<LaunchedProcess> shell_open(const LaunchCommand& command,
                                   platform::ProcessStarter& starter = platform::system_process_starter(),
                                   std::string_view failure_text = kLauncherStartFailure);

// Starts a script through its interpreter: the command's program is the interpreter and its
// arguments end with `script`, started in the command's working directory. A failure gives
// "无法运行启动脚本：{}" (the script's display text) with the system's error as the cause.
Result<LaunchedProcess> start_script(const LaunchCommand& command, const std::filesystem::path& script,
                                     platform::ProcessStarter& starter = platform::system_process_starter());

}  // namespace larkspan::launchers
