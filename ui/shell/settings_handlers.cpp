/*
 * Turns actions on the settings page into commands. Adding or removing a source and switching the
 * watch only send a command and change nothing in the window here. A language or theme change
 * first updates the stored state and the window through refresh_all, then sends the save. A
 * handler that finds the window gone sends nothing.
 */
#include "shell/settings_handlers.hpp"

#include "shell/binding_handlers.hpp"
#include "shell/index_choice.hpp"
#include "shell/launcher_handlers.hpp"
#include "shell/settings_view.hpp"

namespace larkspan::ui::shell {

namespace {

void on_add_source(const HandlerParts& parts, int kind) {
  MainWindow* win = parts.win.data();
  auto state = parts.state->try_borrow();
  if (win == nullptr || !state) return;
  app::command::AddSource command;
  if (kind == 0) {
    command.kind = records::SourceKind::Root;
  } else {
    command.kind = records::SourceKind::Custom;
    // refresh_all fills root_dirs in the order of the root options, so the index picks the path
    // directly; when chosen_entry yields nothing, no associated root is set.
    const std::vector<std::filesystem::path>& roots = (*state)->root_dirs;
    if (auto root = chosen_entry(win->root_association_index(), roots.size())) command.associated_root = roots[*root];
  }
  (void)parts.commands.send(std::move(command));
}

void on_remove_source(const HandlerParts& parts, const QString& path_text) {
  if (parts.win.isNull()) return;
  (void)parts.commands.send(app::command::RemoveSource{path_text.toStdString()});
}

void on_set_watching(const HandlerParts& parts) {
  MainWindow* win = parts.win.data();
  if (win == nullptr) return;
  (void)parts.commands.send(app::command::SetWatching{win->watch_enabled()});
}

// The window shows the new language and theme at once; the save follows, and until its answer comes
// an older settings snapshot does not undo the choice.
void on_appearance_changed(const HandlerParts& parts) {
  MainWindow* win = parts.win.data();
  auto state = parts.state->try_borrow();
  if (win == nullptr || !state) return;
  UiState& s = **state;
  // With the count at 4 this change becomes 5 and the save below carries that 5, so quick changes
  // in a row go out under different numbers.
  s.appearance_request += 1;
  s.appearance_pending = true;
  // A copy, because refresh_all still reads the old state.settings to find the chosen launcher
  // before it stores the new ones.
  records::Settings settings = s.settings;
  settings.english = win->text_global().english();
  settings.light_theme = win->light_theme();
  refresh_all(*win, s, std::move(settings));
  s.query_due = parts.now();
  (void)parts.commands.send(
      app::command::SaveAppearance{win->text_global().english(), win->light_theme(), s.appearance_request});
}

}  // namespace

void install_settings_handlers(MainWindow& win, const HandlerParts& parts) {
  win.on_add_source([parts](int kind) { on_add_source(parts, kind); });
  win.on_remove_source([parts](const QString& path) { on_remove_source(parts, path); });
  win.on_set_watching([parts] { on_set_watching(parts); });
  win.on_appearance_changed([parts] { on_appearance_changed(parts); });
  install_launcher_handlers(win, parts);
  install_binding_handlers(win, parts);
}

}  // namespace larkspan::ui::shell
