// Starting launchers and bound launch scripts, and finding the launcher's last launch script.
#include <algorithm>
#include <cstdio>

#include "app/controller_handlers.hpp"
#include "app/find_binding.hpp"
#include "index/annotations.hpp"
#include "index/item_query.hpp"
#include "launch_scripts/detection.hpp"
#include "launch_scripts/linked_script.hpp"
#include "launchers/adapters.hpp"
#include "launchers/bindings.hpp"
#include "paths/paths.hpp"

namespace larkspan::app {

namespace {

// Starts launchers and bound scripts for an indexed item, and searches for a script that could be
// bound. Both start commands resolve the installation, the item and its binding, start a process,
// look at it once after c.launch_wait and keep it in c.launched. The item is marked as opened only
// after a start that did not fail at once. Detection starts nothing and leaves the settings alone:
// its outcome, failures included, goes back in one event.
const records::LauncherInstallation* find_installation(const Controller& c, const std::string& id) {
  auto found = std::find_if(c.settings.launchers.begin(), c.settings.launchers.end(),
                            [&](const records::LauncherInstallation& l) { return l.id == id; });
  return found == c.settings.launchers.end() ? nullptr : &*found;
}

// Keeps two failures apart: a read that fails passes on its own error, while a row that is not
// there gets the caller's text, which says whether the item or the target version is gone.
Result<records::Item> read_item_or(Controller& c, const std::string& id, const char* missing_text) {
  auto item = index::get_item(c.index, id);
  if (!item.ok()) return item.error();
  if (!item.value()) return Error(missing_text);
  return std::move(*item.value());
}

// Must give the same id under which the index holds the version. For a version path whose
// comparison key is K the id is "version:K"; any other form would make the lookup report the
// version as gone.
std::string version_item_id(const records::LaunchMapping& mapping) {
  return "version:" + paths::compare_key(mapping.version_path);
}

}  // namespace

std::string exit_text(uint32_t code) { return std::to_string(code); }

Status handle(Controller& c, command::OpenLauncher& cmd) {
  const records::LauncherInstallation* found = find_installation(c, cmd.launcher_id);
  if (found == nullptr) return Error("启动器未配置");
  // A copy, because the pointer leads into the live settings' launcher list and would dangle if
  // that list were replaced.
  const records::LauncherInstallation installation = *found;
  auto item = read_item_or(c, cmd.item_id, "所选条目已失效");
  if (!item.ok()) return item.error();
  // No binding is acceptable here, unlike in RunLaunchScript; the root comparison below then
  // decides whether launcher and item belong together.
  std::optional<records::LaunchMapping> binding = find_binding(c.settings.mappings, item.value(), cmd.launcher_id);
  if (!item.value().available) return Error("所选条目的来源目录离线，请连接后刷新");
  // Only the verdict of the guard matters here; the path it returns is not used.
  if (auto guarded = paths::guard_no_links(item.value().path); !guarded.ok()) return guarded.error();
  if (binding) {
    // The version is read afresh from the index, so a binding whose version has since disappeared
    // is refused before anything starts.
    auto version = read_item_or(c, version_item_id(*binding), "目标版本已失效");
    if (!version.ok()) return version.error();
    if (Status valid = launchers::validate_binding(*binding, installation, version.value()); !valid.ok()) return valid;
  } else if (paths::compare_key(item.value().root) != paths::compare_key(installation.root)) {
    return Error("所选启动器与条目属于不同根目录，请切换启动器或修改关联");
  }
  // Preparing and starting fail separately, so each failure can carry its own advice: check the
  // installation, or switch to another launcher and retry.
  auto prepared = launchers::adapter_for(installation.kind).prepare(installation);
  if (!prepared.ok()) return prepared.error().context("请检查所选安装，或手动切换同根目录的其他启动器");
  auto started = launchers::spawn_launcher(prepared.value(), *c.starter);
  if (!started.ok()) return started.error().context("打开所选安装失败；可手动切换同根目录的其他启动器后重试");
  launchers::LaunchedProcess process = std::move(started).value();
  auto state = launchers::look_after_start(process, c.launch_wait);
  if (!state.ok()) return state.error();
  std::string message;
  bool failed_at_once = false;
  // There are three outcomes after the wait. No exit code means the process was not seen to end, 0
  // means it ended without complaint, and any other code, such as 1, means the launcher quit at
  // once and the message shows that code.
  if (!state.value()) {
    message = "已发送打开请求；请在启动器中选择目标版本";
  } else if (*state.value() == 0) {
    message = "已发送打开请求；请查看启动器窗口并选择目标版本";
  } else {
    failed_at_once = true;
    message = "启动器立即退出，代码 " + exit_text(*state.value()) + "；请检查 Java 和安装文件，或切换同根目录的其他安装";
  }
  // The process is kept whatever the outcome. The message was built before this move, since the
  // state had to be read from the process first.
  c.launched.push_back(std::move(process));
  // A launcher that quit at once leaves the item unmarked, yet the command itself succeeds: the
  // user learns of the exit through the status line and not through an error.
  if (!failed_at_once) {
    if (Status marked = index::mark_opened(c.index, cmd.item_id); !marked.ok()) return marked;
    c.send(event::IndexChanged{});
  }
  c.send(event::Status{std::move(message)});
  return {};
}

Status handle(Controller& c, command::RunLaunchScript& cmd) {
  const records::LauncherInstallation* found = find_installation(c, cmd.launcher_id);
  if (found == nullptr) return Error("启动器未配置");
  const records::LauncherInstallation installation = *found;
  auto item = read_item_or(c, cmd.item_id, "所选条目已失效");
  if (!item.ok()) return item.error();
  std::optional<records::LaunchMapping> binding = find_binding(c.settings.mappings, item.value(), cmd.launcher_id);
  if (!binding) return Error("请先绑定该版本的启动脚本");
  auto version = read_item_or(c, version_item_id(*binding), "目标版本已失效");
  if (!version.ok()) return version.error();
  auto started = launchers::run_linked_script(installation, *binding, version.value(), *c.starter);
  if (!started.ok()) return started.error();
  launchers::LaunchedProcess process = std::move(started).value();
  auto state = launchers::look_after_start(process, c.launch_wait);
  if (!state.ok()) return state.error();
  // A non-zero code within the wait is an error here, so the process is not kept and the item is
  // not marked. A script that ended with 0, or has not ended yet, counts as started.
  if (state.value() && *state.value() != 0) return Error("启动脚本退出失败：" + exit_text(*state.value()));
  c.launched.push_back(std::move(process));
  if (Status marked = index::mark_opened(c.index, cmd.item_id); !marked.ok()) return marked;
  c.send(event::IndexChanged{});
  c.send(event::Status{"已运行关联脚本：" + binding->version_id + "；请检查游戏窗口"});
  return {};
}

namespace {

// Builds the mapping the same way SaveBinding does, but only as the description to search by; it
// is never put into the settings. The result has three forms: an error, an empty optional when no
// script matches, and the script found.
Result<std::optional<records::LaunchScript>> detect(Controller& c, const command::DetectLaunchScript& cmd) {
  auto item = read_item_or(c, cmd.item_id, "所选条目已失效");
  if (!item.ok()) return item.error();
  auto version = read_item_or(c, cmd.version_id, "目标版本已失效");
  if (!version.ok()) return version.error();
  const records::LauncherInstallation* installation = find_installation(c, cmd.launcher_id);
  if (installation == nullptr) return Error("启动器未配置");
  auto mapping = launchers::bind_manually(item.value(), *installation, version.value(), cmd.game_dir);
  if (!mapping.ok()) return mapping.error();
  auto data_dir = require_data_dir(c);
  if (!data_dir.ok()) return data_dir.error();
  return launch_scripts::detect_latest_launch(*installation, mapping.value(), data_dir.value());
}

}  // namespace

Status handle(Controller& c, command::DetectLaunchScript& cmd) {
  auto detected = detect(c, cmd);
  // The target key and request number are echoed so the dialog can match the answer to its
  // question. The script starts out empty and is filled only when one is found.
  event::ScriptDetected answer{cmd.target_key, "", std::nullopt, cmd.request};
  if (!detected.ok()) {
    // The reason is not shown: the dialog always gets the same advice.
    answer.message = "无法自动识别：请核对目标版本、游戏目录与启动器安装，或手动选择脚本。";
  } else if (detected.value()) {
    answer.message = "已识别匹配脚本并保存独立副本；保存关联后可启动，登录失效时需在原启动器重新运行并识别。";
    answer.script = std::move(detected.value());
  } else {
    answer.message =
        "未找到版本和游戏目录均匹配的 PCL 脚本。请先在所选启动器启动这个版本一次，再点自动识别；也可手动选择导出脚本。";
  }
  // Sent in all three cases, so the dialog is never left waiting, and the command then succeeds
  // even if detection failed.
  c.send(std::move(answer));
  return {};
}

}  // namespace larkspan::app
