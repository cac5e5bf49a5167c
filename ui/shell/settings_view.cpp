/*
 * Rebuilds what the window shows from the settings and the language. refresh_all stores the new
 * settings, sets the language and only then builds texts, because helpers such as launcher_rows
 * read the language from the window. The launcher choice is carried over by id, since its position
 * may differ in the new list. Status, history and notice texts are kept untranslated in the state,
 * so that each call can translate them again.
 */
#include "shell/settings_view.hpp"

#include <optional>

#include "operations/plan_basics.hpp"
#include "paths/paths.hpp"
#include "paths/shown_name.hpp"
#include "shell/item_details.hpp"
#include "shell/space_view.hpp"
#include "shell/status_line.hpp"
#include "shell/text_records_model.hpp"
#include "shell/ui_text.hpp"

namespace larkspan::ui::shell {

namespace {

QString path_text(const std::filesystem::path& path) {
  return plain_text(paths::shown_name(paths::display_text(path)));
}

QString joined(const QString& first, const QString& second) { return first + QStringLiteral(" · ") + second; }

QStringList game_dir_options(const MainWindow& win, const UiState& state) {
  // Option 0 stands for all game directories, so instance_items[i] is option i + 1: the third
  // instance is option 3.
  QStringList options{ui_text(win, "全部游戏目录")};
  for (const records::Item& item : state.instance_items)
    options << joined(plain_text(paths::shown_name(item.name)), path_text(item.path));
  return options;
}

std::unique_ptr<TextRecordsModel> source_rows(const MainWindow& win, const records::Settings& settings) {
  std::vector<QStringList> rows;
  for (const records::Source& source : settings.sources) {
    rows.push_back({ui_text(win, records::source_kind_label(source.kind)), path_text(source.path)});
  }
  // The names stand in the order of the cells pushed above; a new column needs both.
  return std::make_unique<TextRecordsModel>(QList<QByteArray>{"kind", "path"}, std::move(rows));
}

std::unique_ptr<TextRecordsModel> launcher_rows(const MainWindow& win, const records::Settings& settings) {
  const std::string marker = win.text_global().english() ? " (default)" : "（默认）";
  std::vector<QStringList> rows;
  for (const records::LauncherInstallation& launcher : settings.launchers) {
    std::string label(records::launcher_kind_display_name(launcher.kind));
    // Compared by id, so the mark stays with its installation when the list is reordered.
    if (settings.default_launcher && *settings.default_launcher == launcher.id) label += marker;
    rows.push_back({plain_text(launcher.id), ui_text(win, label), path_text(launcher.executable)});
  }
  return std::make_unique<TextRecordsModel>(QList<QByteArray>{"id", "label", "path"}, std::move(rows));
}

std::optional<std::string> chosen_launcher_id(const MainWindow& win, const records::Settings& settings) {
  // A negative index counts as the first launcher; an index at or past the end, which refresh_all
  // sets when the choice falls back to none, gives no id.
  const int index = std::max(0, win.selected_launcher_index());
  if (static_cast<std::size_t>(index) >= settings.launchers.size()) return std::nullopt;
  return settings.launchers[static_cast<std::size_t>(index)].id;
}

}  // namespace

void publish_issues(MainWindow& win, const std::vector<std::string>& issues) {
  // Without issues the count is 0 and the joined text is empty, which clears what was shown
  // before.
  win.set_issue_count(static_cast<int>(issues.size()));
  QStringList texts;
  for (const std::string& issue : issues) texts << ui_text(win, issue);
  win.set_issues_text(texts.join(QStringLiteral("\n\n")));
}

void refresh_all(MainWindow& win, UiState& state, records::Settings settings) {
  // Read before the settings are replaced: the window's index points into the old launcher list.
  const std::optional<std::string> chosen_before = chosen_launcher_id(win, state.settings);
  state.settings = std::move(settings);
  const records::Settings& now = state.settings;

  win.text_global().set_english(now.english);
  win.set_light_theme(now.light_theme);
  win.set_game_dir_filter_options(game_dir_options(win, state));
  // Until the first status or history text arrives, the window's initial texts stay on show.
  if (!state.last_status.empty()) win.set_status_text(ui_text(win, state.last_status));
  publish_notices(win, state);
  publish_issues(win, state.issues);
  if (!state.last_history_text.empty()) win.set_history_text(ui_text(win, state.last_history_text));
  if (!state.last_duplicate_notice.empty()) win.set_duplicate_notice(ui_text(win, state.last_duplicate_notice));
  // The plan is described anew from its stored form because its wording depends on the language;
  // without a previewed plan the dialog's text stays as it is.
  if (state.previewed_plan)
    win.set_operation_text(plain_text(operations::describe_plan(*state.previewed_plan, now.english)));
  win.set_watch_enabled(now.watch_enabled);

  QStringList source_options{ui_text(win, "全部来源 / 根目录")};
  for (const records::Source& source : now.sources) source_options << path_text(source.path);
  win.set_source_filter_options(source_options);
  win.set_source_rows(source_rows(win, now));
  win.set_launcher_rows(launcher_rows(win, now));

  QStringList launcher_options;
  for (const records::LauncherInstallation& launcher : now.launchers) {
    launcher_options << joined(plain_text(records::launcher_kind_display_name(launcher.kind)),
                               path_text(launcher.executable));
  }
  win.set_launcher_options(launcher_options);

  // The two lists grow together and skip other kinds, so option i names root_dirs[i], which
  // on_add_source looks up by index. Sources of kind Root, Custom, Root give two options, and
  // option 1 is the third source.
  state.root_dirs.clear();
  QStringList root_options;
  for (const records::Source& source : now.sources) {
    if (source.kind != records::SourceKind::Root) continue;
    state.root_dirs.push_back(source.path);
    root_options << path_text(source.path);
  }
  win.set_launcher_root_options(root_options);

  const auto position_of = [&](const std::optional<std::string>& id) -> std::optional<int> {
    if (!id) return std::nullopt;
    for (std::size_t i = 0; i < now.launchers.size(); ++i) {
      if (now.launchers[i].id == *id) return static_cast<int>(i);
    }
    return std::nullopt;
  };
  // With A, B, C listed and B chosen, a new list B, C moves the index from 1 to 0. If the new list
  // is A, C, the index becomes that of the default, or 2 when there is no default. With neither an
  // earlier choice nor a default, the index is left alone.
  std::optional<int> position = position_of(chosen_before ? chosen_before : now.default_launcher);
  // The chosen installation is gone: the choice falls back to the default one, or to none (an index
  // past the end), never to whatever installation now stands at the old position.
  if (!position && chosen_before) {
    position = position_of(now.default_launcher).value_or(static_cast<int>(now.launchers.size()));
  }
  if (position) win.set_selected_launcher_index(*position);
  // The launcher status and the selected item's details follow the new launchers and language now;
  // the launcher choice's own watch runs only after the caller has let go of the state.
  show_launcher_status(win, state);
  if (state.selected_item) fill_item_details(win, state, *state.selected_item);
  show_space_page(win, state);
  build_space_view(win, state);
  // The selected tile's text follows the language too.
  if (state.space_tree && win.space_selected_tile() >= 0 &&
      static_cast<std::size_t>(win.space_selected_tile()) < state.space_tree->nodes.size()) {
    // The tile number is an index into the tree's nodes; apply_space_result sets it to -1 for no
    // selection.
    show_space_selection(win, *state.space_tree, static_cast<uint64_t>(win.space_selected_tile()));
  }
}

}  // namespace larkspan::ui::shell
