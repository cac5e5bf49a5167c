/*
 * Carries the controller's answers into the fields of the launcher and binding dialogs. A detected
 * script passes several checks against the window and the state before it may fill anything, a
 * picked file goes to the field its purpose names, and a change of the launchers closes both
 * dialogs and refreshes the status.
 */
#include "shell/launcher_events.hpp"

#include <optional>

#include "app/commands.hpp"
#include "paths/paths.hpp"
#include "shell/binding_target.hpp"
#include "shell/item_details.hpp"
#include "shell/ui_text.hpp"

namespace larkspan::ui::shell {

namespace {

QString display(const std::filesystem::path& path) { return plain_text(paths::display_text(path)); }

// The folder of a picked file, for a working-directory field that is still empty.
std::optional<QString> folder_for_empty(const QString& working_dir, const std::filesystem::path& file) {
  // A bare file name such as run.bat has no parent and gives nothing; tools/run.bat gives tools.
  if (!working_dir.isEmpty() || !file.has_parent_path()) return std::nullopt;
  return display(file.parent_path());
}

}  // namespace

void apply_script_detected(EventContext& ctx, const app::event::ScriptDetected& event) {
  MainWindow& win = ctx.win;
  if (!win.binding_dialog_open() || event.request != ctx.state.detect_request) return;
  const std::optional<std::string> target = current_binding_target(win, ctx.state);
  if (!target || *target != event.target) return;
  // Both fields must still read as the state recorded them for the detection; if either differs,
  // neither is overwritten and only a message appears.
  if (win.binding_script_path().toStdString() != ctx.state.detection_script_path ||
      win.binding_working_dir().toStdString() != ctx.state.detection_working_dir) {
    win.set_binding_message(ui_text(win, "手动填写的脚本或工作目录已保留。"));
    return;
  }
  // Without a script the fields stay as they are and the message alone tells the outcome.
  if (event.script) {
    win.set_binding_script_path(display(event.script->path));
    win.set_binding_working_dir(display(event.script->working_dir));
  }
  win.set_binding_message(ui_text(win, event.message));
}

void apply_file_picked(EventContext& ctx, const app::event::FilePicked& event) {
  MainWindow& win = ctx.win;
  switch (event.purpose) {
    case app::FilePurpose::LauncherProgram:
      win.set_launcher_edit_path(display(event.path));
      // A working directory already entered survives the choice of another program.
      if (auto folder = folder_for_empty(win.launcher_edit_working_dir(), event.path)) {
        win.set_launcher_edit_working_dir(*folder);
      }
      break;
    case app::FilePurpose::LauncherWorkingDir: win.set_launcher_edit_working_dir(display(event.path)); break;
    case app::FilePurpose::Java: win.set_launcher_edit_java(display(event.path)); break;
    case app::FilePurpose::Script:
      win.set_binding_script_path(display(event.path));
      if (auto folder = folder_for_empty(win.binding_working_dir(), event.path)) win.set_binding_working_dir(*folder);
      break;
    case app::FilePurpose::ScriptWorkingDir: win.set_binding_working_dir(display(event.path)); break;
  }
}

void apply_launchers_changed(EventContext& ctx) {
  ctx.win.set_launcher_dialog_open(false);
  ctx.win.set_binding_dialog_open(false);
  show_launcher_status(ctx.win, ctx.state);
}

}  // namespace larkspan::ui::shell
