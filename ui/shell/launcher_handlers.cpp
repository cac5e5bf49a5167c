/*
 * Connects the window's launcher callbacks to commands for the controller. Editing copies a stored
 * launcher into the dialog's fields, and saving reads those fields back into a new installation
 * record; the launch actions look up the launcher at the shared choice and send its id with the
 * target item's. Handlers that need the state borrow it first and do nothing if the borrow or the
 * window is unavailable.
 */
#include "shell/launcher_handlers.hpp"

#include <algorithm>

#include "paths/paths.hpp"
#include "shell/index_choice.hpp"
#include "shell/status_line.hpp"
#include "shell/ui_text.hpp"
#include "window/window_enums.hpp"

namespace larkspan::ui::shell {

namespace {

QString display(const std::filesystem::path& path) { return plain_text(paths::display_text(path)); }

// Any number other than 0 and 2 means Hmcl. on_edit_launcher writes the enum's own number into the
// same field, so the enum's values and these choices have to stay in step.
records::LauncherKind kind_from_choice(int choice) {
  if (choice == 0) return records::LauncherKind::Pcl2;
  if (choice == 2) return records::LauncherKind::PclCe;
  return records::LauncherKind::Hmcl;
}

// The installation at the shared launcher choice, if the choice names one.
const records::LauncherInstallation* chosen_launcher(const MainWindow& win, const UiState& state) {
  // The returned pointer leads into settings.launchers, so it holds only while that vector is
  // unchanged; the callers use it at once, with the state still borrowed.
  const auto& launchers = state.settings.launchers;
  auto position = chosen_entry(win.selected_launcher_index(), launchers.size());
  return position ? &launchers[*position] : nullptr;
}

void on_edit_launcher(const HandlerParts& parts, const QString& id) {
  MainWindow* win = parts.win.data();
  auto state = parts.state->try_borrow();
  if (win == nullptr || !state) return;
  const UiState& s = **state;
  const std::string wanted = id.toStdString();
  const auto& launchers = s.settings.launchers;
  auto found = std::find_if(launchers.begin(), launchers.end(),
                            [&](const records::LauncherInstallation& l) { return l.id == wanted; });
  // Set even when no launcher has this id: the dialog then opens with cleared fields, and saving
  // sends the id back.
  win->set_launcher_edit_id(id);
  if (found == launchers.end()) {
    win->set_launcher_edit_kind(0);
    win->set_launcher_edit_path(QString());
    win->set_launcher_edit_working_dir(QString());
    win->set_launcher_edit_java(QString());
    win->set_launcher_edit_root_index(0);
  } else {
    win->set_launcher_edit_kind(static_cast<int>(found->kind));
    win->set_launcher_edit_path(display(found->executable));
    win->set_launcher_edit_working_dir(display(found->working_dir));
    win->set_launcher_edit_java(found->java ? display(*found->java) : QString());
    // A root that is not in root_dirs is shown as entry 0.
    auto root = std::find(s.root_dirs.begin(), s.root_dirs.end(), found->root);
    win->set_launcher_edit_root_index(root == s.root_dirs.end() ? 0 : static_cast<int>(root - s.root_dirs.begin()));
  }
  // Comes last, so the dialog opens with its fields already filled.
  win->set_launcher_dialog_open(true);
}

void on_save_launcher(const HandlerParts& parts) {
  MainWindow* win = parts.win.data();
  auto state = parts.state->try_borrow();
  if (win == nullptr || !state) return;
  UiState& s = **state;
  // A launcher needs a root: if the index names none, a status message appears, nothing is sent
  // and the dialog stays open.
  auto root = chosen_entry(win->launcher_edit_root_index(), s.root_dirs.size());
  if (!root) {
    show_status_message(*win, s, "请先添加 Minecraft 根目录");
    return;
  }
  records::LauncherInstallation installation;
  installation.id = win->launcher_edit_id().toStdString();
  installation.kind = kind_from_choice(win->launcher_edit_kind());
  installation.executable = field_path(win->launcher_edit_path());
  installation.working_dir = field_path(win->launcher_edit_working_dir());
  installation.root = s.root_dirs[*root];
  // Java is optional: a blank field trims to an empty path and leaves installation.java unset.
  std::filesystem::path java = field_path(win->launcher_edit_java());
  if (!java.empty()) installation.java = std::move(java);
  (void)parts.commands.send(app::command::SaveLauncher{std::move(installation)});
}

void on_remove_launcher(const HandlerParts& parts, const QString& id) {
  if (parts.win.isNull()) return;
  (void)parts.commands.send(app::command::RemoveLauncher{id.toStdString()});
}

void on_set_default_launcher(const HandlerParts& parts) {
  MainWindow* win = parts.win.data();
  auto state = parts.state->try_borrow();
  if (win == nullptr || !state) return;
  if (const auto* launcher = chosen_launcher(*win, **state)) {
    (void)parts.commands.send(app::command::SetDefaultLauncher{launcher->id});
  }
}

// The window's file purposes are the controller's.
static_assert(FilePurpose::LauncherProgram == static_cast<int>(app::FilePurpose::LauncherProgram));
// These equalities let on_choose_path cast the window's number straight to the controller's enum.
static_assert(FilePurpose::LauncherWorkingDir == static_cast<int>(app::FilePurpose::LauncherWorkingDir));
static_assert(FilePurpose::Java == static_cast<int>(app::FilePurpose::Java));
static_assert(FilePurpose::Script == static_cast<int>(app::FilePurpose::Script));
static_assert(FilePurpose::ScriptWorkingDir == static_cast<int>(app::FilePurpose::ScriptWorkingDir));

// A purpose the controller does not know reaches it as it is and is refused there.
void on_choose_path(const HandlerParts& parts, int purpose) {
  MainWindow* win = parts.win.data();
  // Negative numbers stop here, because the unsigned cast below would turn -1 into 4294967295.
  if (win == nullptr || purpose < 0) return;
  (void)parts.commands.send(app::command::PickFile{static_cast<app::FilePurpose>(static_cast<uint32_t>(purpose)),
                                                   kind_from_choice(win->launcher_edit_kind())});
}

void on_run_linked_script(const HandlerParts& parts) {
  MainWindow* win = parts.win.data();
  auto state = parts.state->try_borrow();
  // Checks the window's flags again at the moment of the call, so nothing is sent while a task is
  // running or no script can run.
  if (win == nullptr || !state || !win->can_run_linked_script() || win->busy()) return;
  if (const auto* launcher = chosen_launcher(*win, **state)) {
    (void)parts.commands.send(app::command::RunLaunchScript{win->target_item_id().toStdString(), launcher->id});
  }
}

}  // namespace

// Works on the window and state its caller already holds instead of borrowing the state itself.
void open_chosen_launcher(const HandlerParts& parts, const MainWindow& win, const UiState& state) {
  if (const auto* launcher = chosen_launcher(win, state)) {
    (void)parts.commands.send(app::command::OpenLauncher{win.target_item_id().toStdString(), launcher->id});
  }
}

// Blank text becomes an empty path, which on_save_launcher relies on for the Java field.
std::filesystem::path field_path(const QString& text) { return std::filesystem::path(text.trimmed().toStdString()); }

// Each callback captures its own copy of parts, so it does not depend on the caller's object
// living on.
void install_launcher_handlers(MainWindow& win, const HandlerParts& parts) {
  win.on_edit_launcher([parts](const QString& id) { on_edit_launcher(parts, id); });
  win.on_save_launcher([parts] { on_save_launcher(parts); });
  win.on_remove_launcher([parts](const QString& id) { on_remove_launcher(parts, id); });
  win.on_set_default_launcher([parts] { on_set_default_launcher(parts); });
  win.on_choose_path([parts](int purpose) { on_choose_path(parts, purpose); });
  win.on_open_launcher(
      [parts] { with_state(parts, [&](MainWindow& w, UiState& s) { open_chosen_launcher(parts, w, s); }); });
  win.on_run_linked_script([parts] { on_run_linked_script(parts); });
}

}  // namespace larkspan::ui::shell
