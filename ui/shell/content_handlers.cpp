/*
 * Carries the content page's callbacks into the interface state, the window's properties and the
 * commands sent to the controller. Most callbacks go through with_state, which hands the window
 * and the state to a helper; the helpers pass those references on and do not borrow the state
 * again. Clicks, list keys and the row menu meet in select_item, which copies the chosen item into
 * the state and fills the detail panel from it. Row actions then work on what that step left
 * behind, so selection has to come before them. Ticks are kept by item id in the state, and the
 * model's flags and the count are brought into line after a change.
 */
#include "shell/content_handlers.hpp"

#include <algorithm>

#include "paths/paths.hpp"
#include "shell/content_rows.hpp"
#include "shell/item_details.hpp"
#include "shell/item_query.hpp"
#include "shell/launcher_handlers.hpp"
#include "shell/operation_handlers.hpp"
#include "shell/ui_text.hpp"
#include "window/window_enums.hpp"

namespace larkspan::ui::shell {

namespace {

// Null when the window has no row model or one of another type; the callers test for that before
// touching the flags.
ContentRowsModel* rows_model(const MainWindow& win) { return qobject_cast<ContentRowsModel*>(win.item_rows()); }

// The launcher the item's bindings or the default name; nothing when none of them names a known one.
std::optional<int> launcher_for(const records::Settings& settings, const records::Item& item) {
  // The first entry found decides: the item's own id, then "instance:" and "version:" with its
  // game folder, then the default. A binding to a launcher that is not in the list gives nothing
  // and does not fall through to the next source.
  std::optional<std::string> id;
  const auto entry = [&](const std::string& key) -> std::optional<std::string> {
    const auto found = settings.instance_defaults.find(key);
    return found == settings.instance_defaults.end() ? std::nullopt : std::optional(found->second);
  };
  id = entry(item.id);
  if (!id && item.game_dir) {
    // Entries are looked up by exact text, so a folder binding is found only if it was stored
    // under this same compare_key form.
    const std::string key = paths::compare_key(*item.game_dir);
    id = entry("instance:" + key);
    if (!id) id = entry("version:" + key);
  }
  if (!id) id = settings.default_launcher;
  if (!id) return std::nullopt;
  const auto& launchers = settings.launchers;
  const auto found = std::find_if(launchers.begin(), launchers.end(), [&](const auto& l) { return l.id == *id; });
  if (found == launchers.end()) return std::nullopt;
  // A position in settings.launchers, which select_item hands to the window as its launcher index;
  // the window's launcher list must keep the same order.
  return static_cast<int>(found - launchers.begin());
}

// The model's rows are the listed items in order.
void set_checked_flags(ContentRowsModel* model, const UiState& state) {
  if (model == nullptr) return;
  model->set_checked_flags([&](int row) {
    const auto at = static_cast<std::size_t>(row);
    // A row past the end of the list reads as unticked. The test for an empty set comes first so
    // that clearing the ticks builds no id string for each row.
    return at < state.items.size() && !state.checked_ids.empty() &&
           state.checked_ids.contains(std::string(state.items.id(at)));
  });
}

void toggle_check(MainWindow& win, UiState& state, const QString& item_id) {
  const std::string id = item_id.toStdString();
  // erase returns 0 when the id was not ticked, and then it is inserted. An id that is not in the
  // list still changes the set and the count; it just has no row to redraw.
  if (!state.checked_ids.erase(id)) state.checked_ids.insert(id);
  const std::optional<std::size_t> row = state.items.row_of(id);
  if (ContentRowsModel* model = rows_model(win); row && model != nullptr) {
    model->set_checked(static_cast<int>(*row), state.checked_ids.contains(id));
  }
  win.set_checked_count(static_cast<int>(state.checked_ids.size()));
}

// Replaces the earlier ticks instead of adding to them, so ticked ids outside this selection are
// dropped. Game directories and unavailable items are passed over and do not use up the limit:
// with 300 rows that qualify, the first 256 are ticked.
void check_all(MainWindow& win, UiState& state) {
  std::unordered_set<std::string> checked;
  for (std::size_t row = 0; row < state.items.size() && checked.size() < kCheckAllLimit; ++row) {
    if (state.items.kind(row) != records::ItemKind::Instance && state.items.available(row)) {
      checked.emplace(state.items.id(row));
    }
  }
  state.checked_ids = std::move(checked);
  // The set must be in place before this call, because the model asks it for the flags.
  set_checked_flags(rows_model(win), state);
  win.set_checked_count(static_cast<int>(state.checked_ids.size()));
}

void clear_checks(MainWindow& win, UiState& state) {
  state.checked_ids.clear();
  set_checked_flags(rows_model(win), state);
  win.set_checked_count(0);
}

// Moves the target one row up or down and selects it. The ends hold without wrapping: in a list of
// five, Down on row 4 gives min(5, 4) = 4. When the target is not in the list, either key goes to
// row 0.
void move_target(const HandlerParts& parts, MainWindow& win, UiState& state, int code) {
  const records::ListedItems& items = state.items;
  if (items.empty()) return;
  const std::size_t last = items.size() - 1;
  std::size_t index = 0;
  if (const std::optional<std::size_t> row = items.row_of(win.target_item_id().toStdString())) {
    // Row 0 is tested before subtracting because the index is unsigned, and 0 - 1 would become a
    // huge number.
    index = code == KeyAction::Up ? (*row == 0 ? 0 : *row - 1) : std::min(*row + 1, last);
  }
  const QString id = plain_text(items.id(index));
  win.set_target_item_id(id);
  select_item(parts, win, state, id);
}

// The arrows and the two tick keys work without a target; other codes do nothing until the window
// has one.
void run_key_action(const HandlerParts& parts, MainWindow& win, UiState& state, int code) {
  if (code == KeyAction::Up || code == KeyAction::Down) {
    move_target(parts, win, state, code);
  } else if (code == KeyAction::CheckAll) {
    check_all(win, state);
  } else if (code == KeyAction::ClearChecks) {
    clear_checks(win, state);
  } else if (!win.target_item_id().isEmpty()) {
    // The other keys' codes are the row actions they run.
    run_row_action(parts, win, state, win.target_item_id(), code);
  }
}

void reveal_target(const HandlerParts& parts, const MainWindow& win) {
  (void)parts.commands.send(app::command::RevealItem{win.target_item_id().toStdString()});
}

// Reads the item kept by select_item, not the window's target id, so nothing is copied when the
// selected id was not in the list.
void copy_selected_path(const HandlerParts& parts, const UiState& state) {
  if (!state.selected_item) return;
  (void)parts.commands.send(app::command::CopyToClipboard{paths::display_text(state.selected_item->path)});
}

// Sends the favourite flag and the tags together as the window shows them now. The detail fields
// must therefore already belong to the target, or one item's values would be stored under
// another's id.
void save_annotations(const HandlerParts& parts, const MainWindow& win) {
  (void)parts.commands.send(app::command::SaveAnnotations{win.target_item_id().toStdString(), win.detail_favorite(),
                                                          split_tags(win.detail_tags_text())});
}

}  // namespace

void select_item(const HandlerParts& parts, MainWindow& win, UiState& state, const QString& item_id) {
  const std::string id = item_id.toStdString();
  const std::optional<std::size_t> row = state.items.row_of(id);
  // The state keeps its own copy of the item. The pointer taken next points into that copy and
  // holds until selected_item is assigned again.
  state.selected_item = row ? std::optional(state.items.item(*row)) : std::nullopt;
  const records::Item* found = state.selected_item ? &*state.selected_item : nullptr;
  // -1 stands for no selected row.
  win.set_selected_row(row ? static_cast<int>(*row) : -1);
  win.set_detail_has_image(false);
  if (found != nullptr) {
    // Without a known launcher for the item, the launcher index stays as it was.
    if (const auto launcher = launcher_for(state.settings, *found)) win.set_selected_launcher_index(*launcher);
    fill_item_details(win, state, *found);
    win.set_detail_favorite(found->favorite);
    win.set_detail_tags_text(plain_text(join_tags(found->tags)));
  } else {
    // Not in this list: the box and the field must not keep another item's values, which a save
    // would store on this one. The item's details fill them when they arrive.
    win.set_detail_favorite(false);
    win.set_detail_tags_text(QString());
  }
  (void)parts.commands.send(app::command::ShowItem{id});
}

void run_row_action(const HandlerParts& parts, MainWindow& win, UiState& state, const QString& item_id, int action) {
  win.set_target_item_id(item_id);
  // Must run before the switch: copying the path reads the selected item, and saving reads the
  // detail fields that this call fills.
  select_item(parts, win, state, item_id);
  switch (action) {
    case RowAction::ShowInFolder: reveal_target(parts, win); break;
    case RowAction::CopyPath: copy_selected_path(parts, state); break;
    case RowAction::Rename: open_operation_dialog(win, state, OperationAction::Rename, true); break;
    case RowAction::Copy: open_operation_dialog(win, state, OperationAction::Copy, true); break;
    case RowAction::Move: open_operation_dialog(win, state, OperationAction::Move, true); break;
    case RowAction::Backup: open_operation_dialog(win, state, OperationAction::Backup, true); break;
    case RowAction::Recycle: open_operation_dialog(win, state, OperationAction::Recycle, true); break;
    case RowAction::ToggleFavorite:
      // Flips the value select_item has just loaded. The save also sends the tags loaded with it,
      // so they go along unchanged.
      win.set_detail_favorite(!win.detail_favorite());
      save_annotations(parts, win);
      break;
    case RowAction::OpenLauncher:
      if (win.can_open_launcher()) open_chosen_launcher(parts, win, state);
      break;
    default: break;
  }
}

// Repeated tags are kept: "a, b,,a" gives "a", "b", "a".
std::vector<std::string> split_tags(const QString& text) {
  std::vector<std::string> tags;
  QString piece;
  const auto take = [&] {
    const QString tag = trim_unicode(piece);
    if (!tag.isEmpty()) tags.push_back(tag.toStdString());
    piece.clear();
  };
  for (const QChar c : text) {
    if (c == u',' || c == u'\uFF0C') {
      take();
    } else {
      piece += c;
    }
  }
  // The last piece has no comma after it, so it is taken here.
  take();
  return tags;
}

// Changes the state alone; the window's selected row, tick flags and count keep their values until
// they are set elsewhere.
void clear_content_selection(UiState& state) {
  state.selected_item.reset();
  state.checked_ids.clear();
}

// The callbacks outlive this call, so they capture the parts by value.
void install_content_handlers(MainWindow& win, const HandlerParts& parts) {
  if (auto state = parts.state->try_borrow()) (*state)->icons = parts.icons;
  win.on_select_item([parts](const QString& id) {
    with_state(parts, [&](MainWindow& w, UiState& s) { select_item(parts, w, s, id); });
  });
  win.on_toggle_checked(
      [parts](const QString& id) { with_state(parts, [&](MainWindow& w, UiState& s) { toggle_check(w, s, id); }); });
  win.on_check_all([parts] { with_state(parts, [](MainWindow& w, UiState& s) { check_all(w, s); }); });
  win.on_clear_checked([parts] { with_state(parts, [](MainWindow& w, UiState& s) { clear_checks(w, s); }); });
  win.on_item_key_action(
      [parts](int code) { with_state(parts, [&](MainWindow& w, UiState& s) { run_key_action(parts, w, s, code); }); });
  win.on_row_action([parts](const QString& id, int action) {
    with_state(parts, [&](MainWindow& w, UiState& s) {
      // A row menu acts only on an item of the list on show: one that has left it is not acted on.
      if (!s.items.row_of(id.toStdString())) return;
      run_row_action(parts, w, s, id, action);
    });
  });
  win.on_show_in_explorer([parts] {
    // The window is looked up when the callback runs, and nothing is sent if it is gone.
    if (const MainWindow* w = parts.win.data()) reveal_target(parts, *w);
  });
  win.on_copy_path([parts] { with_state(parts, [&](MainWindow&, UiState& s) { copy_selected_path(parts, s); }); });
  win.on_copy_target_id([parts] {
    if (const MainWindow* w = parts.win.data()) {
      (void)parts.commands.send(app::command::CopyToClipboard{w->binding_target_text().toStdString()});
    }
  });
  win.on_save_annotations([parts] {
    if (const MainWindow* w = parts.win.data()) save_annotations(parts, *w);
  });
  // Holds the icon cache alone and works without the state; with no cache the request is dropped.
  win.on_request_row_icon([icons = parts.icons](const QString& id, const QString& key) {
    if (icons) request_icon(*icons, id, key);
  });
  win.on_launcher_choice_changed(
      [parts] { with_state(parts, [](MainWindow& w, UiState& s) { show_launcher_status(w, s); }); });
}

}  // namespace larkspan::ui::shell
