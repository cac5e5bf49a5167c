#pragma once
// The handlers of the frame's callbacks: refresh, cancel, the list query's triggers (search edits,
// page choice), clearing the issues, the About dialog's licence export, the duplicate search; and the
// send used by handlers that mark the window busy before their command.

#include "app/commands.hpp"
#include "shell/handler_parts.hpp"

namespace larkspan::ui::shell {

void install_frame_handlers(MainWindow& win, const HandlerParts& parts);

// The page the window shows has changed: no target, no selected row, no ticks; the history page asks
// for the records; the list is queried at once.
void select_page(const HandlerParts& parts, MainWindow& win, UiState& state);

// Sets busy and sends a command that starts a task. When the controller has ended the send fails:
// busy goes back to false and the status line says why, so nothing waits for a task that never runs.
bool send_task_command(MainWindow& win, UiState& state, const app::CommandSender& commands, app::Command command);

}  // namespace larkspan::ui::shell
