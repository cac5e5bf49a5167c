/*
 * Turns the binding dialog's signals into field texts and controller commands. Opening sets the
 * selectors from the selected item and its stored binding; if that yields no script, a detection
 * is sent, as it is again when a selector changes or the user asks. Detection and saving read the
 * selectors through binding_choice() and send nothing unless each of the three names an entry.
 * Handlers that need the state stop when it is already borrowed.
 */
#include "shell/binding_handlers.hpp"

#include <algorithm>

#include "app/find_binding.hpp"
#include "paths/paths.hpp"
#include "shell/binding_target.hpp"
#include "shell/index_choice.hpp"
#include "shell/launcher_handlers.hpp"
#include "shell/status_line.hpp"
#include "shell/ui_text.hpp"

namespace larkspan::ui::shell {

namespace {

template <class Matches>
std::optional<int> first_match(const std::vector<records::Item>& items, Matches matches) {
  auto found = std::find_if(items.begin(), items.end(), matches);
  if (found == items.end()) return std::nullopt;
  return static_cast<int>(found - items.begin());
}

// The selectors move to the selected item's game directory and version, and its binding for the
// chosen launcher (if any) fills the version and the script.
void preselect_for(MainWindow& win, const UiState& state, const records::Item& item) {
  if (auto dir = first_match(state.instance_items,
                             [&](const records::Item& entry) { return entry.game_dir == item.game_dir; })) {
    win.set_binding_game_dir_index(*dir);
  }
  // Accepts the item itself, or an entry with the same version id under the same root. The test of
  // item.version_id matters: without it, two missing ids would compare equal and could pick an
  // unrelated version.
  if (auto version = first_match(state.version_items, [&](const records::Item& entry) {
        if (entry.id == item.id) return true;
        return item.version_id && entry.version_id == item.version_id && entry.root == item.root;
      })) {
    win.set_binding_target_index(*version);
  }

  auto launcher = chosen_entry(win.selected_launcher_index(), state.settings.launchers.size());
  if (!launcher) return;
  auto binding = app::find_binding(state.settings.mappings, item, state.settings.launchers[*launcher].id);
  if (!binding) return;
  // Set after the match above, so the version stored in the binding wins over the one derived from
  // the item.
  if (auto bound = first_match(state.version_items,
                               [&](const records::Item& entry) { return entry.path == binding->version_path; })) {
    win.set_binding_target_index(*bound);
  }
  if (binding->script) {
    win.set_binding_script_path(plain_text(paths::display_text(binding->script->path)));
    win.set_binding_working_dir(plain_text(paths::display_text(binding->script->working_dir)));
  }
}

void on_open_binding_dialog(const HandlerParts& parts) {
  MainWindow* win = parts.win.data();
  auto state = parts.state->try_borrow();
  if (win == nullptr || !state) return;
  UiState& s = **state;
  // Emptied first, since preselect_for() writes these fields only for a binding that has a script;
  // an earlier item's script would otherwise stay and suppress the detection below.
  win->set_binding_script_path(QString());
  win->set_binding_working_dir(QString());
  if (s.selected_item) preselect_for(*win, s, *s.selected_item);
  // start_script_detection() does nothing while the dialog is closed, so the dialog is opened
  // before that call.
  win->set_binding_dialog_open(true);
  if (!win->binding_script_path().isEmpty()) {
    win->set_binding_message(ui_text(*win, "已有脚本关联；自动识别不会覆盖手动填写的脚本。"));
  } else {
    start_script_detection(*win, s, parts.commands);
  }
}

void on_binding_selection_changed(const HandlerParts& parts) {
  MainWindow* win = parts.win.data();
  if (win == nullptr) return;
  // Emptied before the detection starts, because the detection records the current field texts as
  // the ones it was asked with.
  win->set_binding_script_path(QString());
  win->set_binding_working_dir(QString());
  auto state = parts.state->try_borrow();
  if (!state) return;
  start_script_detection(*win, **state, parts.commands);
}

void on_detect_launch_script(const HandlerParts& parts) {
  MainWindow* win = parts.win.data();
  auto state = parts.state->try_borrow();
  if (win == nullptr || !state) return;
  start_script_detection(*win, **state, parts.commands);
}

void on_save_binding(const HandlerParts& parts) {
  MainWindow* win = parts.win.data();
  auto state = parts.state->try_borrow();
  if (win == nullptr || !state) return;
  // The choice refers into the state, so the borrow has to last until its values are in the
  // command.
  auto choice = binding_choice(*win, **state);
  if (!choice) {
    show_status_message(*win, **state, "请先添加启动器并扫描可用版本定义");
    return;
  }
  app::command::SaveBinding command;
  std::filesystem::path script = field_path(win->binding_script_path());
  // An empty script field leaves command.script unset; the chosen launcher, version and directory
  // are sent all the same.
  if (!script.empty()) {
    std::filesystem::path working_dir = field_path(win->binding_working_dir());
    // With this field empty, a script /games/run.sh gets /games as its working directory.
    if (working_dir.empty()) working_dir = script.has_parent_path() ? script.parent_path() : script;
    command.script = records::LaunchScript{std::move(script), std::move(working_dir)};
  }
  command.subject_id = win->target_item_id().toStdString();
  command.launcher_id = choice->launcher.id;
  command.version_id = choice->version.id;
  command.game_dir = choice->game_dir.path;
  (void)parts.commands.send(std::move(command));
}

void on_clear_binding(const HandlerParts& parts) {
  MainWindow* win = parts.win.data();
  if (win == nullptr) return;
  (void)parts.commands.send(app::command::ClearBinding{win->target_item_id().toStdString()});
}

}  // namespace

void start_script_detection(MainWindow& win, UiState& state, const app::CommandSender& commands) {
  if (!win.binding_dialog_open()) return;
  auto choice = binding_choice(win, state);
  auto target = current_binding_target(win, state);
  if (!choice || !target) return;
  // Counted up only once the checks above have passed, so a refused call leaves the number and the
  // remembered texts of the last request in place.
  state.detect_request += 1;
  state.detection_script_path = win.binding_script_path().toStdString();
  state.detection_working_dir = win.binding_working_dir().toStdString();
  win.set_binding_message(ui_text(win, "正在检查所选启动器的上次启动脚本…"));
  (void)commands.send(app::command::DetectLaunchScript{state.detect_request, win.target_item_id().toStdString(),
                                                       choice->launcher.id, choice->version.id, choice->game_dir.path,
                                                       std::move(*target)});
}

void install_binding_handlers(MainWindow& win, const HandlerParts& parts) {
  win.on_open_binding_dialog([parts] { on_open_binding_dialog(parts); });
  win.on_binding_selection_changed([parts] { on_binding_selection_changed(parts); });
  win.on_detect_launch_script([parts] { on_detect_launch_script(parts); });
  win.on_save_binding([parts] { on_save_binding(parts); });
  win.on_clear_binding([parts] { on_clear_binding(parts); });
}

}  // namespace larkspan::ui::shell
