#include "shell/pump_timer.hpp"

#include <QAbstractEventDispatcher>

#include <algorithm>

namespace larkspan::ui::shell {

PumpTimer::PumpTimer(EventPump& pump, std::shared_ptr<platform::Wakeup> wakeup, std::function<Clock::time_point()> now)
    : pump_(pump),
      wakeup_(std::move(wakeup)),
      now_(std::move(now)),
      notifier_(wakeup_->readable_fd(), QSocketNotifier::Read) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);  // 100 events per 60 ms: a coarse timer would stretch a burst
  QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
  QObject::connect(&notifier_, &QSocketNotifier::activated, [this] {
    wakeup_->lower();
    arm(now_());
  });
  // Before the loop sleeps, and each time it looks for events without sleeping (a loop that polls,
  // as QTest::qWaitFor does, never announces a sleep).
  if (QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance()) {
    before_sleep_ = QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, [this] { plan(); });
    on_wake_ = QObject::connect(loop, &QAbstractEventDispatcher::awake, [this] { plan(); });
  }
  plan();
}

PumpTimer::~PumpTimer() { stop(); }

void PumpTimer::stop() {
  stopped_ = true;
  timer_.stop();
  notifier_.setEnabled(false);
  QObject::disconnect(before_sleep_);
  QObject::disconnect(on_wake_);
}

void PumpTimer::tick() {
  if (stopped_) return;
  due_.reset();
  const Clock::time_point now = now_();
  // The 60 ms between ticks are kept between ticks that apply events: a tick that only sends the
  // list query applies none, so the query's answer is applied as soon as it arrives.
  const bool query_only = !pump_.work_waiting();
  if (pump_.tick() > 0 || !query_only) last_tick_ = now;
  plan();
}

void PumpTimer::plan() {
  if (stopped_) return;
  const std::optional<Clock::time_point> wanted = pump_.wanted_tick();
  if (!wanted) return;
  // The only tick wanted later than now is a list query's deadline: the user waits for its rows, so it
  // comes on time even just after a tick for events.
  if (*wanted > now_()) {
    arm(*wanted, false);
  } else {
    arm(*wanted);
  }
}

void PumpTimer::arm(Clock::time_point at, bool keep_apart) {
  if (stopped_) return;
  if (last_tick_ && keep_apart) at = std::max(at, *last_tick_ + kPumpInterval);
  if (timer_.isActive() && due_ && *due_ <= at) return;
  due_ = at;
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(at - now_());
  timer_.start(std::max(wait, std::chrono::milliseconds(0)));
}

}  // namespace larkspan::ui::shell
