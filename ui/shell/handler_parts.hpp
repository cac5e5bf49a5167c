#pragma once
// What every handler of a window callback is given: the window, the interface state, the command
// channel, the shared cancel flag, the clock and the row icons' cache. The callbacks QML raises take
// the state through with_state; a handler that runs another handler's work calls it directly with
// the state it already holds.

#include <QPointer>

#include <functional>
#include <memory>

#include "app/commands.hpp"
#include "app/task_guard.hpp"
#include "shell/icon_cache.hpp"
#include "shell/ui_state.hpp"
#include "window/main_window.hpp"

namespace larkspan::ui::shell {

struct HandlerParts {
  QPointer<MainWindow> win;
  UiStateCell* state = nullptr;
  app::CommandSender commands;
  app::SharedFlag cancel;
  std::function<Clock::time_point()> now = [] { return Clock::now(); };
  std::shared_ptr<IconCacheCell> icons = nullptr;  // the content page's handlers need it
};

// Runs `handler` with the window and the interface state. Does nothing once the window is gone, or
// while the state is in use: QML raises callbacks while the pump or a handler changes a model or a
// watched property, and that callback must not take the state from under them.
template <class Handler>
void with_state(const HandlerParts& parts, Handler&& handler) {
  MainWindow* win = parts.win.data();
  if (win == nullptr) return;
  auto borrowed = parts.state->try_borrow();
  if (!borrowed) return;
  std::forward<Handler>(handler)(*win, **borrowed);
}

}  // namespace larkspan::ui::shell
