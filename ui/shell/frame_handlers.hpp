#pragma once
// The handlers of the frame's callbacks: refresh, cancel, the list query's triggers (search edits,
// page choice), clearing the issues, the About dialog's licence export, the duplicate search; and the
// send used by handlers that mark the window busy before their command.

#include <QPointer>

#include <functional>

#include "app/commands.hpp"
#include "app/task_guard.hpp"
#include "shell/ui_state.hpp"
#include "window/main_window.hpp"

namespace larkspan::ui::shell {

struct HandlerParts {
  QPointer<MainWindow> win;
  UiStateCell* state = nullptr;
  app::CommandSender commands;
  app::SharedFlag cancel;
  std::function<Clock::time_point()> now = [] { return Clock::now(); };
};

void install_frame_handlers(MainWindow& win, const HandlerParts& parts);

// Sets busy and sends a command that starts a task. When the controller has ended the send fails:
// busy goes back to false and the status line says why, so nothing waits for a task that never runs.
bool send_task_command(MainWindow& win, UiState& state, const app::CommandSender& commands, app::Command command);

}  // namespace larkspan::ui::shell
