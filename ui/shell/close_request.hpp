#pragma once
// The answer to the window's close request.

#include <QPointer>

#include <functional>

#include "app/task_guard.hpp"
#include "shell/ui_state.hpp"
#include "window/main_window.hpp"

namespace larkspan::ui::shell {

struct CloseParts {
  QPointer<MainWindow> win;
  UiStateCell* state = nullptr;
  app::SharedFlag closing;
  app::SharedFlag cancel;
  std::function<bool()> controller_running;
};

// Sets the closing and cancel flags, always. True (keep the window shown) only while a task runs
// on a live controller: then the status line says so and the pump closes once the task has ended.
bool on_close_requested(const CloseParts& parts);

}  // namespace larkspan::ui::shell
