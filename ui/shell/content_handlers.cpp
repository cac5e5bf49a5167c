#include "shell/content_handlers.hpp"

#include <algorithm>

#include "paths/paths.hpp"
#include "shell/content_rows.hpp"
#include "shell/item_details.hpp"
#include "shell/item_query.hpp"
#include "shell/ui_text.hpp"

namespace larkspan::ui::shell {

namespace {

enum KeyCode { kCheckAllKey = 10, kClearChecksKey = 11, kUpKey = 12, kDownKey = 13 };
enum RowAction { kShowInExplorer = 0, kCopyPath = 1, kRenameItem = 2, kRecycleItem = 6, kToggleFavorite = 7,
                 kLaunchItem = 8 };

ContentRowsModel* rows_model(const MainWindow& win) { return qobject_cast<ContentRowsModel*>(win.item_rows()); }

// The launcher the item's bindings or the default name; nothing when none of them names a known one.
std::optional<int> launcher_for(const records::Settings& settings, const records::Item& item) {
  std::optional<std::string> id;
  const auto entry = [&](const std::string& key) -> std::optional<std::string> {
    const auto found = settings.instance_defaults.find(key);
    return found == settings.instance_defaults.end() ? std::nullopt : std::optional(found->second);
  };
  id = entry(item.id);
  if (!id && item.game_dir) {
    const std::string key = paths::compare_key(*item.game_dir);
    id = entry("instance:" + key);
    if (!id) id = entry("version:" + key);
  }
  if (!id) id = settings.default_launcher;
  if (!id) return std::nullopt;
  const auto& launchers = settings.launchers;
  const auto found = std::find_if(launchers.begin(), launchers.end(), [&](const auto& l) { return l.id == *id; });
  if (found == launchers.end()) return std::nullopt;
  return static_cast<int>(found - launchers.begin());
}

void on_item_selected(const ContentParts& parts, const QString& item_id) {
  MainWindow* win = parts.win.data();
  auto borrowed = parts.state->try_borrow();
  if (win == nullptr || !borrowed) return;
  UiState& state = **borrowed;
  const std::string id = item_id.toStdString();
  const records::Item* found = state.items.find(id);
  state.selected_item = found == nullptr ? std::nullopt : std::optional(*found);
  win->set_selected_row(state.items.row_of(id).value_or(-1));
  win->set_detail_has_image(false);
  if (found != nullptr) {
    if (const auto launcher = launcher_for(state.settings, *found)) win->set_selected_launcher_index(*launcher);
    fill_item_details(*win, state, *found);
    win->set_detail_favorite(found->favorite);
    win->set_detail_tags_text(plain_text(join_tags(found->tags)));
  } else {
    // Not in this list: the box and the field must not keep another item's values, which a save
    // would store on this one. The item's details fill them when they arrive.
    win->set_detail_favorite(false);
    win->set_detail_tags_text(QString());
  }
  (void)parts.commands.send(app::command::ShowItem{id});
}

// The model's rows are the listed items in order.
void set_checked_flags(ContentRowsModel* model, const UiState& state) {
  if (model == nullptr) return;
  model->set_checked_flags([&](int row) {
    const auto at = static_cast<std::size_t>(row);
    return at < state.items.size() && state.checked_ids.contains(state.items[at].id);
  });
}

void on_item_check_toggled(const ContentParts& parts, const QString& item_id) {
  MainWindow* win = parts.win.data();
  auto borrowed = parts.state->try_borrow();
  if (win == nullptr || !borrowed) return;
  UiState& state = **borrowed;
  const std::string id = item_id.toStdString();
  if (!state.checked_ids.erase(id)) state.checked_ids.insert(id);
  const std::optional<int> row = state.items.row_of(id);
  ContentRowsModel* model = rows_model(*win);
  if (row && model != nullptr && model->row(*row) != nullptr) {
    ContentRowData record = *model->row(*row);
    record.checked = state.checked_ids.contains(id);
    model->set_row(*row, record);
  }
  win->set_checked_count(static_cast<int>(state.checked_ids.size()));
}

void on_select_all_clicked(const ContentParts& parts) {
  MainWindow* win = parts.win.data();
  auto borrowed = parts.state->try_borrow();
  if (win == nullptr || !borrowed) return;
  UiState& state = **borrowed;
  std::unordered_set<std::string> checked;
  for (const records::Item& item : state.items) {
    if (checked.size() == kCheckAllLimit) break;
    if (item.kind != records::ItemKind::Instance && item.available) checked.insert(item.id);
  }
  state.checked_ids = std::move(checked);
  set_checked_flags(rows_model(*win), state);
  win->set_checked_count(static_cast<int>(state.checked_ids.size()));
}

void on_clear_checks_clicked(const ContentParts& parts) {
  MainWindow* win = parts.win.data();
  auto borrowed = parts.state->try_borrow();
  if (win == nullptr || !borrowed) return;
  (*borrowed)->checked_ids.clear();
  set_checked_flags(rows_model(*win), **borrowed);
  win->set_checked_count(0);
}

void move_target(const ContentParts& parts, int code) {
  MainWindow* win = parts.win.data();
  auto borrowed = parts.state->try_borrow();
  if (win == nullptr || !borrowed) return;
  const ListedItems& items = (*borrowed)->items;
  if (items.empty()) return;
  const int last = static_cast<int>(items.size()) - 1;
  int index = 0;
  if (const std::optional<int> row = items.row_of(win->target_item_id().toStdString())) {
    index = code == kUpKey ? std::max(0, *row - 1) : std::min(*row + 1, last);
  }
  const QString id = plain_text(items[static_cast<std::size_t>(index)].id);
  borrowed.reset();
  win->set_target_item_id(id);
  win->select_item(id);
}

void on_item_key_action(const ContentParts& parts, int code) {
  MainWindow* win = parts.win.data();
  if (win == nullptr) return;
  if (code == kUpKey || code == kDownKey) {
    move_target(parts, code);
  } else if (code == kCheckAllKey) {
    win->check_all();
  } else if (code == kClearChecksKey) {
    win->clear_checked();
  } else if (!win->target_item_id().isEmpty()) {
    win->row_action(win->target_item_id(), code);
  }
}

void on_context_menu_action(const ContentParts& parts, const QString& item_id, int action) {
  MainWindow* win = parts.win.data();
  if (win == nullptr) return;
  win->set_target_item_id(item_id);
  win->select_item(item_id);
  if (action == kShowInExplorer) {
    win->show_in_explorer();
  } else if (action == kCopyPath) {
    win->copy_path();
  } else if (action >= kRenameItem && action <= kRecycleItem) {
    win->open_operation_dialog(action - kRenameItem, true);
  } else if (action == kToggleFavorite) {
    win->set_detail_favorite(!win->detail_favorite());
    win->save_annotations();
  } else if (action == kLaunchItem && win->can_open_launcher()) {
    win->open_launcher();
  }
}

void on_copy_path_clicked(const ContentParts& parts) {
  auto borrowed = parts.state->try_borrow();
  if (!borrowed || !(*borrowed)->selected_item) return;
  (void)parts.commands.send(app::command::CopyToClipboard{paths::display_text((*borrowed)->selected_item->path)});
}

void on_tags_saved(const ContentParts& parts) {
  MainWindow* win = parts.win.data();
  if (win == nullptr) return;
  (void)parts.commands.send(app::command::SaveAnnotations{win->target_item_id().toStdString(), win->detail_favorite(),
                                                          split_tags(win->detail_tags_text())});
}

void on_icon_needed(const ContentParts& parts, const QString& item_id, const QString& key_text) {
  if (item_id.isEmpty() || key_text.isEmpty() || !parts.icons) return;
  auto borrowed = parts.icons->try_borrow();
  if (!borrowed) return;
  IconCache& icons = **borrowed;
  const std::string key = key_text.toStdString();
  if (icons.images.contains(key) || icons.requested.contains(key)) return;
  const records::Item* source = icons.sources.find(item_id.toStdString());
  if (source == nullptr || icon_key(*source) != key) return;
  const app::ImageRequest request{source->id, key, source->path, source->icon, source->kind};
  icons.requested.insert(key);
  if (icons.requests == nullptr || !*icons.requests) {
    icons.requested.erase(key);
    icons.images.emplace(key, QString());
    return;
  }
  const auto failed = (*icons.requests)->try_send(request);
  if (!failed) return;
  if (*failed == platform::TrySendError::Full) {
    if (icons.backlog.size() >= kIconBacklog) {
      icons.requested.erase(icons.backlog.front().icon_key);
      icons.backlog.pop_front();
    }
    icons.backlog.push_back(request);
    return;
  }
  icons.requested.erase(key);
  icons.images.emplace(key, QString());
}

void on_launcher_choice_changed(const ContentParts& parts) {
  MainWindow* win = parts.win.data();
  auto borrowed = parts.state->try_borrow();
  if (win == nullptr || !borrowed) return;
  show_launcher_status(*win, **borrowed);
}

}  // namespace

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
  take();
  return tags;
}

void clear_content_selection(UiState& state) {
  state.selected_item.reset();
  state.checked_ids.clear();
}

void install_content_handlers(MainWindow& win, const ContentParts& parts) {
  if (auto state = parts.state->try_borrow()) (*state)->icons = parts.icons;
  win.on_select_item([parts](const QString& id) { on_item_selected(parts, id); });
  win.on_toggle_checked([parts](const QString& id) { on_item_check_toggled(parts, id); });
  win.on_check_all([parts] { on_select_all_clicked(parts); });
  win.on_clear_checked([parts] { on_clear_checks_clicked(parts); });
  win.on_item_key_action([parts](int code) { on_item_key_action(parts, code); });
  win.on_row_action([parts](const QString& id, int action) { on_context_menu_action(parts, id, action); });
  win.on_show_in_explorer([parts] {
    if (MainWindow* w = parts.win.data()) {
      (void)parts.commands.send(app::command::RevealItem{w->target_item_id().toStdString()});
    }
  });
  win.on_copy_path([parts] { on_copy_path_clicked(parts); });
  win.on_copy_target_id([parts] {
    if (MainWindow* w = parts.win.data()) {
      (void)parts.commands.send(app::command::CopyToClipboard{w->binding_target_text().toStdString()});
    }
  });
  win.on_save_annotations([parts] { on_tags_saved(parts); });
  win.on_request_row_icon([parts](const QString& id, const QString& key) { on_icon_needed(parts, id, key); });
  win.on_launcher_choice_changed([parts] { on_launcher_choice_changed(parts); });
}

}  // namespace larkspan::ui::shell
