#pragma once
// The 60 ms tick that applies the events of the controller and its tasks to the window, at most 100
// per tick in arrival order, then ends the event loop when a close waits, or sends a due list query.

#include <QPointer>

#include <functional>

#include "app/commands.hpp"
#include "app/events.hpp"
#include "shell/ui_state.hpp"
#include "window/main_window.hpp"

namespace larkspan::ui::shell {

inline constexpr auto kPumpInterval = std::chrono::milliseconds(60);
inline constexpr int kEventsPerTick = 100;

struct PumpParts {
  QPointer<MainWindow> win;
  UiStateCell* state = nullptr;
  app::EventReceiver events;
  app::CommandSender commands;
  std::function<Clock::time_point()> now = [] { return Clock::now(); };
  std::function<void()> quit;                 // ends the event loop
  std::function<bool()> controller_running;  // false once the controller has ended
};

class EventPump {
 public:
  explicit EventPump(PumpParts parts);

  // One tick; returns how many events it applied.
  int tick();

 private:
  PumpParts parts_;
};

}  // namespace larkspan::ui::shell
