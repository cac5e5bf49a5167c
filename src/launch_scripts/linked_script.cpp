/*
 * Starts a binding's script after a chain of checks, each of which returns its own error and so
 * keeps the later steps from running.
 */
#include "launch_scripts/linked_script.hpp"

#include "launch_scripts/script_check.hpp"
#include "launch_scripts/shell_start.hpp"
#include "launchers/bindings.hpp"

namespace larkspan::launchers {

Result<LaunchedProcess> run_linked_script(const records::LauncherInstallation& installation,
                                          const records::LaunchMapping& mapping, const records::Item& version,
                                          platform::ProcessStarter& starter) {
  Status binding = validate_binding(mapping, installation, version);
  if (!binding.ok()) {
    return binding.error();
  }
  if (!mapping.script) {
    return Error("请先在设置关联中绑定该版本的启动脚本");
  }
  // Reads through the optional, so the presence test above has to stay first.
  Status script = launch_scripts::validate_script(*mapping.script);
  if (!script.ok()) {
    return script.error();
  }
  // Runs after the script check, so a batch file gets its own message instead of being handed to
  // /bin/sh.
  Result<launch_scripts::ShellStart> start = launch_scripts::shell_start_for(mapping.script->path);
  if (!start.ok()) return start.error();
  return start_script(LaunchCommand{start->interpreter, start->args, mapping.script->working_dir}, mapping.script->path,
                      starter);
}

}  // namespace larkspan::launchers
