#include "shell/frame_handlers.hpp"

#include "shell/content_handlers.hpp"
#include "shell/item_query.hpp"
#include "shell/settings_view.hpp"
#include "shell/status_line.hpp"
#include "shell/ui_text.hpp"
#include "window/window_enums.hpp"

namespace larkspan::ui::shell {

namespace {

void on_search_edited(const HandlerParts& parts) {
  // Raised from inside the pump too (a property it set); the deadline then stays as it is.
  auto state = parts.state->try_borrow();
  if (!state) return;
  UiState& s = **state;
  // Changes that leave the query as it was last sent ask for nothing more: the change watches after
  // an action that set the filters and queried at once (a page choice, "view in list").
  const MainWindow* win = parts.win.data();
  if (!s.query_due && win != nullptr && s.last_query && *s.last_query == build_item_query(*win, s)) return;
  s.query_due = parts.now() + kQueryDebounce;
}

void on_cancel_task_clicked(const HandlerParts& parts) {
  parts.cancel->exchange(true);
  MainWindow* win = parts.win.data();
  if (win == nullptr) return;
  const std::string text = "正在取消未完成部分；已提交的文件操作保留…";
  if (auto state = parts.state->try_borrow()) {
    show_status_message(*win, **state, text);
  } else {
    win->set_status_text(ui_text(*win, text));
  }
}

void on_issues_cleared(const HandlerParts& parts) {
  MainWindow* win = parts.win.data();
  auto state = parts.state->try_borrow();
  if (win == nullptr || !state) return;
  (*state)->issues.clear();
  publish_issues(*win, (*state)->issues);
}

}  // namespace

void select_page(const HandlerParts& parts, MainWindow& win, UiState& state) {
  win.set_target_item_id(QString());
  win.set_selected_row(-1);
  clear_content_selection(state);
  win.set_checked_count(0);
  if (win.current_page() == Page::History) (void)parts.commands.send(app::command::LoadHistory{});
  send_item_query(win, state, parts.commands, parts.now());
}

bool send_task_command(MainWindow& win, UiState& state, const app::CommandSender& commands, app::Command command) {
  win.set_busy(true);
  if (commands.send(std::move(command))) return true;
  win.set_busy(false);
  show_status_message(win, state, "操作失败：后台服务已停止");
  return false;
}

void install_frame_handlers(MainWindow& win, const HandlerParts& parts) {
  win.on_refresh([commands = parts.commands] { (void)commands.send(app::command::Refresh{}); });
  win.on_find_duplicates([commands = parts.commands] { (void)commands.send(app::command::FindDuplicates{}); });
  win.on_export_licenses([commands = parts.commands] { (void)commands.send(app::command::ExportLicences{}); });
  win.on_cancel_task([parts] { on_cancel_task_clicked(parts); });
  win.on_search_edited([parts] { on_search_edited(parts); });
  win.on_page_selected([parts](int) { with_state(parts, [&](MainWindow& w, UiState& s) { select_page(parts, w, s); }); });
  win.on_clear_issues([parts] { on_issues_cleared(parts); });
  win.on_dismiss_notice([parts] { with_state(parts, [](MainWindow& w, UiState& s) { dismiss_notices(w, s); }); });
}

}  // namespace larkspan::ui::shell
