#pragma once
// Runs the event pump on the interface thread while it has work, and lets the thread sleep while it
// has none. An event landing in the empty channel raises a wake-up that the event loop watches: the
// pump then ticks at once, or 60 ms after its last tick when that was sooner. While events are left
// over (more than a tick takes), icon requests wait for room, or a close waits for the running task,
// it ticks every 60 ms; a pending list query brings a tick at its deadline, even within 60 ms of the
// last. A tick that only sends the query does not count as the last: the answer that follows is
// applied when it arrives, if 60 ms have passed since the last tick that had more to do. Before the
// event loop sleeps, and whenever it looks for events, it asks the pump whether a handler gave it work
// (a search edit's query deadline, a close).

#include <QMetaObject>
#include <QSocketNotifier>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

#include "platform/wakeup.hpp"
#include "shell/event_pump.hpp"

namespace larkspan::ui::shell {

class PumpTimer {
 public:
  PumpTimer(
      EventPump& pump, std::shared_ptr<platform::Wakeup> wakeup,
      std::function<Clock::time_point()> now = [] { return Clock::now(); });
  ~PumpTimer();
  PumpTimer(const PumpTimer&) = delete;
  PumpTimer& operator=(const PumpTimer&) = delete;

  // No tick from now on.
  void stop();

  // When the next tick is due, if one is.
  std::optional<Clock::time_point> due() const { return timer_.isActive() ? due_ : std::nullopt; }

 private:
  void tick();
  // Asks the pump for its next tick and makes sure one comes by then.
  void plan();
  // A tick at `at`, or sooner if one is due sooner already; unless `keep_apart` is false, never within
  // 60 ms of the last.
  void arm(Clock::time_point at, bool keep_apart = true);

  EventPump& pump_;
  std::shared_ptr<platform::Wakeup> wakeup_;
  std::function<Clock::time_point()> now_;
  QTimer timer_;
  QSocketNotifier notifier_;
  QMetaObject::Connection before_sleep_;
  QMetaObject::Connection on_wake_;
  std::optional<Clock::time_point> due_;
  std::optional<Clock::time_point> last_tick_;
  bool stopped_ = false;
};

}  // namespace larkspan::ui::shell
