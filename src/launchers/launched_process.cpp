/*
 * Hands a prepared command to the process starter and wraps the started process together with how
 * it was started. The three ways of starting differ in the arguments they pass on, the Via they
 * record and the path their error names. look_after_start is the separate second step, which lets
 * a caller notice a program that ended at once.
 */
#include "launchers/launched_process.hpp"

#include <thread>

#include "paths/paths.hpp"

namespace larkspan::launchers {
namespace {

Result<LaunchedProcess> start(LaunchedProcess::Via via, const platform::ProcessSpec& request,
                              platform::ProcessStarter& starter, std::string_view failure_text) {
  Result<std::unique_ptr<platform::StartedProcess>> started = starter.start(request);
  if (!started.ok()) {
    return Error(std::string(failure_text) + paths::display_text(request.program), started.error());
  }
  return LaunchedProcess(via, std::move(started).value());
}

}  // namespace

Result<std::optional<uint32_t>> look_after_start(LaunchedProcess& process, std::chrono::milliseconds wait) {
  std::this_thread::sleep_for(wait);
  // An empty optional means the process was still running after the wait; an exit code, even 0,
  // means it had already ended.
  return process.try_wait();
}

Result<LaunchedProcess> spawn_launcher(const LaunchCommand& command, platform::ProcessStarter& starter) {
  return start(LaunchedProcess::Via::Spawned, platform::ProcessSpec{command.program, command.args, command.working_dir},
               starter, kLauncherStartFailure);
}

Result<LaunchedProcess> shell_open(const LaunchCommand& command, platform::ProcessStarter& starter,
                                   std::string_view failure_text) {
  // The command's arguments are dropped here, so a command that depends on them must go through
  // spawn_launcher or start_script.
  return start(LaunchedProcess::Via::Shell, platform::ProcessSpec{command.program, {}, command.working_dir}, starter,
               failure_text);
}

Result<LaunchedProcess> start_script(const LaunchCommand& command, const std::filesystem::path& script,
                                     platform::ProcessStarter& starter) {
  // Does not use start(), whose error would name the request's program; that is the interpreter
  // here, and the user needs to see the script.
  Result<std::unique_ptr<platform::StartedProcess>> started = starter.start(
      platform::ProcessSpec{command.program, command.args, command.working_dir});
  if (!started.ok()) return Error("无法运行启动脚本：" + paths::display_text(script), started.error());
  return LaunchedProcess(LaunchedProcess::Via::Shell, std::move(started).value());
}

}  // namespace larkspan::launchers
