#pragma once
// The 60 ms tick that applies the events of the controller and its tasks to the window, at most 100
// per tick in arrival order, then ends the event loop when a close waits, or sends a due list query.
// The pump ticks only while it has work (see pump_timer.hpp); wanted_tick() says when that is.

#include <QPointer>

#include <functional>
#include <optional>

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
  std::function<void()> quit;                // ends the event loop
  std::function<bool()> controller_running;  // false once the controller has ended
};

class EventPump {
 public:
  explicit EventPump(PumpParts parts);

  // One tick; returns how many events it applied.
  int tick();

  // When the next tick has work to do, leaving aside events still to come: now (events left over,
  // icon requests waiting for room, a close waiting for the running task, or the state in use, so
  // that this cannot be told), at the list query's deadline, or nothing (the pump may sleep until
  // an event arrives).
  std::optional<Clock::time_point> wanted_tick();

  // Whether a tick now would have more to do than send a due list query.
  bool work_waiting();

 private:
  PumpParts parts_;
};

}  // namespace larkspan::ui::shell
