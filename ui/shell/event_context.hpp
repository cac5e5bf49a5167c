#pragma once
// What a step that applies an event needs besides the event: the window, the interface state the
// pump holds for the whole tick, the command channel and the time of the event.

#include "app/commands.hpp"
#include "shell/ui_state.hpp"
#include "window/main_window.hpp"

namespace larkspan::ui::shell {

struct EventContext {
  MainWindow& win;
  UiState& state;
  const app::CommandSender& commands;
  Clock::time_point now;
};

}  // namespace larkspan::ui::shell
