#include "shell/operation_handlers.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "paths/shown_name.hpp"
#include "shell/frame_handlers.hpp"
#include "shell/operation_request.hpp"
#include "shell/status_line.hpp"
#include "shell/ui_text.hpp"
#include "window/window_enums.hpp"

namespace larkspan::ui::shell {

namespace {

// The dialog's actions are the operations' own.
static_assert(OperationAction::Rename == static_cast<int>(records::Action::Rename));
static_assert(OperationAction::Copy == static_cast<int>(records::Action::Copy));
static_assert(OperationAction::Move == static_cast<int>(records::Action::Move));
static_assert(OperationAction::Backup == static_cast<int>(records::Action::Backup));
static_assert(OperationAction::Recycle == static_cast<int>(records::Action::Recycle));
static_assert(OperationAction::Restore == static_cast<int>(records::Action::Restore));

std::string utf8(const QString& text) { return text.toStdString(); }

// The ids the dialog works on: none for a restore; the ticked items in the order of the list on
// display unless only the selected item is asked for; else the selected item. Nothing when there
// is no usable id.
std::optional<std::vector<std::string>> collect_targets(const MainWindow& win, const UiState& state, int action,
                                                        bool selected_only) {
  if (action == OperationAction::Restore) return std::vector<std::string>{};
  std::vector<std::string> ids;
  if (!selected_only && !state.checked_ids.empty()) {
    for (std::size_t row = 0; row < state.items.size(); ++row) {
      std::string id(state.items.id(row));
      if (state.checked_ids.contains(id)) ids.push_back(std::move(id));
    }
  } else {
    ids.push_back(utf8(win.target_item_id()));
  }
  const bool usable = !ids.empty() && std::none_of(ids.begin(), ids.end(), [](const auto& id) { return id.empty(); });
  if (!usable) return std::nullopt;
  return ids;
}

// The first target's folder name as the rename field starts with it: a character that would be
// invisible there or break the line is written as its visible mark, as the list shows it, so that the
// user sees what the name holds before the check refuses it. Right-to-left names keep their letters
// as they are, without the isolation the list adds around them.
QString first_target_folder(const UiState& state, const std::vector<std::string>& ids) {
  if (ids.empty()) return QString();
  const std::optional<std::size_t> row = state.items.row_of(ids.front());
  if (!row) return QString();
  const std::string_view folder = state.items.view(*row).folder;
  std::string shown = paths::shown_name(folder);
  constexpr std::string_view kIsolateStart = "\u2068";
  constexpr std::string_view kIsolateEnd = "\u2069";
  // Every isolate character of the name itself is written as a mark: bare ones are the added pair.
  if (shown.starts_with(kIsolateStart) && shown.ends_with(kIsolateEnd)) {
    shown = shown.substr(kIsolateStart.size(), shown.size() - kIsolateStart.size() - kIsolateEnd.size());
  }
  return plain_text(shown);
}

void on_operation_options_changed(const HandlerParts& parts) {
  MainWindow* win = parts.win.data();
  if (win == nullptr) return;
  auto state = parts.state->try_borrow();
  if (state && operation_fingerprint(*win, (*state)->operation_targets) == (*state)->shown_operation_fingerprint) {
    return;  // back to (or never left) the parameters the dialog shows
  }
  win->set_operation_preview_ready(false);
  win->set_operation_confirmed(false);
  if (state) {
    (*state)->previewed_plan.reset();
    (*state)->shown_operation_fingerprint.clear();
  }
  if (win->operation_dialog_open()) win->set_operation_text(ui_text(*win, "参数已变化，请重新生成预览。"));
}

// Starts a preview or an execution. When the controller has ended, busy is cleared again and the
// dialog shows why nothing happens, as the status line does.
void start_operation_task(MainWindow& win, UiState& state, const app::CommandSender& commands, app::Command command) {
  if (!send_task_command(win, state, commands, std::move(command))) win.set_operation_text(win.status_text());
}

void on_preview_requested(const HandlerParts& parts) {
  MainWindow* win = parts.win.data();
  if (win == nullptr || win->busy()) return;
  auto state = parts.state->try_borrow();
  if (!state) return;
  win->set_operation_preview_ready(false);
  win->set_operation_confirmed(false);
  win->set_operation_text(ui_text(*win, "正在后台核对路径和文件哈希…"));
  std::string fingerprint = operation_fingerprint(*win, (*state)->operation_targets);
  (*state)->preview_fingerprint = fingerprint;
  (*state)->shown_operation_fingerprint = fingerprint;
  app::command::PreviewOperation command{operation_request(*win, (*state)->operation_targets, std::move(fingerprint))};
  start_operation_task(*win, **state, parts.commands, std::move(command));
}

void on_operation_confirmed(const HandlerParts& parts) {
  MainWindow* win = parts.win.data();
  if (win == nullptr || !win->operation_preview_ready() || !win->operation_confirmed() || win->busy()) return;
  auto state = parts.state->try_borrow();
  if (!state) return;
  UiState& s = **state;
  if (operation_fingerprint(*win, s.operation_targets) != s.preview_fingerprint) {
    s.previewed_plan.reset();
    win->set_operation_preview_ready(false);
    win->set_operation_confirmed(false);
    win->set_operation_text(ui_text(*win, "参数已改变，请重新生成预览。"));
    return;
  }
  if (!s.previewed_plan) return;
  records::Plan plan = std::move(*s.previewed_plan);
  s.previewed_plan.reset();
  win->set_operation_preview_ready(false);
  win->set_operation_confirmed(false);
  win->set_operation_text(ui_text(*win, "正在执行；可取消尚未提交的部分。"));
  start_operation_task(*win, s, parts.commands, app::command::ExecuteOperation{std::move(plan)});
}

void on_cancel_or_close_operation(const HandlerParts& parts) {
  MainWindow* win = parts.win.data();
  if (win == nullptr) return;
  if (win->busy()) parts.cancel->exchange(true);
  win->set_operation_dialog_open(false);
  win->set_operation_preview_ready(false);
  win->set_operation_confirmed(false);
  if (auto state = parts.state->try_borrow()) {
    (*state)->previewed_plan.reset();
    drop_dialog_status(*win, **state);
  }
}

}  // namespace

void open_operation_dialog(MainWindow& win, UiState& state, int action, bool selected_only) {
  if (win.busy()) return;
  std::optional<std::vector<std::string>> targets = collect_targets(win, state, action, selected_only);
  if (!targets) {
    show_status_message(win, state, "请先选中或勾选条目");
    return;
  }
  // The reset reaches the change reaction after this handler; the fingerprint kept below tells it that
  // nothing changed since the opening, so the opening message stays.
  win.set_operation_dialog_open(false);
  win.set_operation_action(action);
  win.set_operation_preview_ready(false);
  win.set_operation_confirmed(false);
  win.set_operation_target_path(QString());
  win.set_operation_backup_path(QString());
  win.set_operation_conflict_policy(0);
  win.set_operation_version_scope(0);
  win.set_operation_new_name(first_target_folder(state, *targets));
  win.set_operation_text(ui_text(win, "填写操作参数后生成预览；此步骤只读取源文件。"));
  state.operation_targets = std::move(*targets);
  state.previewed_plan.reset();
  state.shown_operation_fingerprint = operation_fingerprint(win, state.operation_targets);
  win.set_operation_dialog_open(true);
}

void install_operation_handlers(MainWindow& win, const HandlerParts& parts) {
  win.on_open_operation_dialog([parts](int action, bool selected_only) {
    with_state(parts, [&](MainWindow& w, UiState& s) { open_operation_dialog(w, s, action, selected_only); });
  });
  win.on_operation_options_changed([parts] { on_operation_options_changed(parts); });
  win.on_request_preview([parts] { on_preview_requested(parts); });
  win.on_confirm_operation([parts] { on_operation_confirmed(parts); });
  win.on_cancel_or_close_operation([parts] { on_cancel_or_close_operation(parts); });
  win.on_choose_folder([commands = parts.commands](int purpose) {
    // Only the two purposes the dialog knows reach the controller: 1 the backup, anything else the target.
    (void)commands.send(app::command::PickFolder{purpose == 1 ? 1u : 0u});
  });
  win.on_reload_history([commands = parts.commands] { (void)commands.send(app::command::LoadHistory{}); });
  win.on_open_history_folder([commands = parts.commands] { (void)commands.send(app::command::OpenHistoryFolder{}); });
}

}  // namespace larkspan::ui::shell
