#pragma once
// Running the launch script of a binding. It lives beside the script check it needs; the
// operation is the launchers' own.

#include "launchers/launched_process.hpp"
#include "platform/process_starter.hpp"
#include "records/error.hpp"
#include "records/item.hpp"
#include "records/settings.hpp"

namespace larkspan::launchers {

// Checks the binding and its script, then starts the script's interpreter (its "#!" line, else
// /bin/sh) with the script as its argument, in the script's working directory, both as stored in the
// binding. The installation is not started. A script that cannot be started gives
// "无法运行启动脚本：{}" (the script) with the system's error as the cause.
Result<LaunchedProcess> run_linked_script(const records::LauncherInstallation& installation,
                                          const records::LaunchMapping& mapping, const records::Item& version,
                                          platform::ProcessStarter& starter = platform::system_process_starter());

}  // namespace larkspan::launchers
