#pragma once
// What the answers of the operation tasks and of the history do to the dialog, the history page and
// the interface state: a preview made for the dialog's current parameters, messages that withdraw a
// preview, a picked folder, the end of an execution, and the history text.

#include "app/events.hpp"
#include "shell/event_context.hpp"

namespace larkspan::ui::shell {

void apply_preview_ready(EventContext& ctx, app::event::PreviewReady event);
void apply_operation_message(EventContext& ctx, const app::event::OperationMessage& event);
void apply_history_text(EventContext& ctx, app::event::HistoryText event);
void apply_folder_picked(EventContext& ctx, const app::event::FolderPicked& event);
void apply_operation_reset(EventContext& ctx);

}  // namespace larkspan::ui::shell
