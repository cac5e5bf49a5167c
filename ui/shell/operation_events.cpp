#include "shell/operation_events.hpp"

#include "operations/history.hpp"
#include "operations/plan_basics.hpp"
#include "paths/paths.hpp"
#include "shell/operation_request.hpp"
#include "shell/status_line.hpp"
#include "shell/ui_text.hpp"

namespace larkspan::ui::shell {

void apply_preview_ready(EventContext& ctx, app::event::PreviewReady event) {
  // A preview for parameters the user has changed since, or for a closed dialog, is never shown.
  if (!ctx.win.operation_dialog_open() || !event.plan) return;
  if (operation_fingerprint(ctx.win, ctx.state.operation_targets) != event.fingerprint) return;
  ctx.win.set_operation_text(plain_text(operations::describe_plan(*event.plan, ctx.win.text_global().english())));
  ctx.win.set_operation_preview_ready(true);
  ctx.state.previewed_plan = std::move(*event.plan);
  show_dialog_status(ctx.win, ctx.state, "预览已生成；核对真实路径并勾选确认后才能执行");
}

void apply_operation_message(EventContext& ctx, const app::event::OperationMessage& event) {
  ctx.win.set_operation_preview_ready(false);
  ctx.state.previewed_plan.reset();
  const QString shown = ui_text(ctx.win, event.text);
  ctx.win.set_operation_text(shown);
  if (!event.of_preview) {
    show_status_message(ctx.win, ctx.state, event.text);
  } else if (ctx.win.operation_dialog_open()) {
    show_dialog_status(ctx.win, ctx.state, event.text);
  }
}

void apply_history_text(EventContext& ctx, app::event::HistoryText event) {
  // A journal folder without any record renders as no text at all; the page shows its empty state.
  if (event.text.empty()) event.text = operations::kEmptyHistoryText;
  ctx.win.set_history_text(ui_text(ctx.win, event.text));
  ctx.state.last_history_text = std::move(event.text);
}

void apply_folder_picked(EventContext& ctx, const app::event::FolderPicked& event) {
  const QString folder = plain_text(paths::display_text(event.path));
  if (event.purpose == 1) {
    ctx.win.set_operation_backup_path(folder);
  } else {
    ctx.win.set_operation_target_path(folder);
  }
  // The change watch withdraws the preview but cannot reach the state the pump holds.
  if (!ctx.win.operation_preview_ready()) ctx.state.previewed_plan.reset();
}

void apply_operation_reset(EventContext& ctx) {
  ctx.win.set_operation_dialog_open(false);
  ctx.win.set_operation_preview_ready(false);
  ctx.state.previewed_plan.reset();
  ctx.state.query_due = ctx.now;
}

}  // namespace larkspan::ui::shell
