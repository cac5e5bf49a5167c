// When the event pump runs: not at all while nothing is queued, at once when an event arrives, every
// 60 ms while events are left over, at a list query's deadline; and the whole program's interface
// thread sleeps while the window is idle.
#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

#include "index/index.hpp"
#include "platform/wakeup.hpp"
#include "running_shell.hpp"
#include "shell/event_pump.hpp"
#include "shell/pump_timer.hpp"
#include "support/temp_dir.hpp"

namespace larkspan::ui::shell {
namespace {

using namespace std::chrono_literals;

// Runs the event loop as the program does, sleeping while nothing is due, for `time`.
void run_loop(std::chrono::milliseconds time) {
  QEventLoop loop;
  QTimer::singleShot(time, &loop, &QEventLoop::quit);
  loop.exec();
}

class PumpTimerTest : public ::testing::Test {
 protected:
  PumpTimerTest() {
    auto [commands, command_receiver] = platform::make_channel<app::Command>();
    auto [events, event_receiver] = platform::make_channel<app::Event>();
    event_receiver.on_arrival([wake = wakeup_] { wake->raise(); });
    commands_.emplace(std::move(command_receiver));
    events_.emplace(std::move(events));
    pump_.emplace(PumpParts{&win_, &state_, std::move(event_receiver), commands, [this] { return now_; }, {}, {}});
  }

  void send_statuses(int first, int count) {
    for (int i = first; i < first + count; ++i) ASSERT_TRUE(events_->send(app::event::Status{std::to_string(i)}));
  }
  bool shows(const char* status) {
    return QTest::qWaitFor([&] { return win_.status_text() == QString::fromUtf8(status); }, 5000);
  }
  bool query_sent() {
    for (;;) {
      auto [status, command] = commands_->try_receive();
      if (status != platform::ReceiveStatus::Value) return false;
      if (std::holds_alternative<app::command::ReloadItems>(*command)) return true;
    }
  }

  std::shared_ptr<platform::Wakeup> wakeup_ = platform::Wakeup::make().value();
  MainWindow win_;
  UiStateCell state_;
  Clock::time_point now_ = Clock::time_point() + 1h;
  std::optional<app::CommandReceiver> commands_;
  std::optional<app::EventSender> events_;
  std::optional<EventPump> pump_;
};

TEST_F(PumpTimerTest, SleepsWhileNothingIsQueuedAndAnEventFromAnotherThreadWakesIt) {
  PumpTimer timer(*pump_, wakeup_, [this] { return now_; });
  run_loop(150ms);
  EXPECT_EQ(timer.due(), std::nullopt) << "no tick is waiting while nothing is queued";

  std::thread([this] { send_statuses(1, 1); }).join();
  ASSERT_TRUE(shows("1")) << "the event woke the pump";
  run_loop(100ms);
  EXPECT_EQ(timer.due(), std::nullopt) << "asleep again once the event is applied";

  // Events left for the next tick and a later arrival: ticks keep 60 ms apart while events flow.
  send_statuses(0, 250);
  ASSERT_TRUE(shows("99"));
  EXPECT_EQ(timer.due(), now_ + kPumpInterval) << "the rest 60 ms after the tick that took the first 100";
  ASSERT_TRUE(shows("199"));
  EXPECT_EQ(timer.due(), now_ + kPumpInterval);
  ASSERT_TRUE(shows("249"));
  run_loop(100ms);
  EXPECT_EQ(timer.due(), std::nullopt);
}

TEST_F(PumpTimerTest, AQueryDeadlineSetByAHandlerBringsATickAtTheDeadline) {
  PumpTimer timer(*pump_, wakeup_, [this] { return now_; });
  run_loop(20ms);
  ASSERT_EQ(timer.due(), std::nullopt);
  // What the search field's handler does; the loop asks the pump before it sleeps again.
  if (auto state = state_.try_borrow()) (*state)->query_due = now_ + 180ms;
  run_loop(20ms);
  EXPECT_EQ(timer.due(), now_ + 180ms);
  EXPECT_FALSE(query_sent());
  now_ += 180ms;
  EXPECT_TRUE(QTest::qWaitFor([&] { return query_sent(); }, 5000));
  EXPECT_EQ(timer.due(), std::nullopt);

  // A deadline just after a tick for an event is kept: the user waits for the rows.
  std::thread([this] { send_statuses(1, 1); }).join();
  ASSERT_TRUE(shows("1"));
  if (auto state = state_.try_borrow()) (*state)->query_due = now_ + 20ms;
  run_loop(20ms);
  EXPECT_EQ(timer.due(), now_ + 20ms) << "the deadline, not 60 ms after the event's tick";
  now_ += 20ms;
  EXPECT_TRUE(QTest::qWaitFor([&] { return query_sent(); }, 5000));

  // A loop that only polls for events (it never sleeps) serves a deadline too.
  if (auto state = state_.try_borrow()) (*state)->query_due = now_ + 180ms;
  now_ += 180ms;
  EXPECT_TRUE(QTest::qWaitFor([&] { return query_sent(); }, 5000));

  // A close waiting for the running task keeps the pump looking every 60 ms.
  win_.set_busy(true);
  if (auto state = state_.try_borrow()) (*state)->close_pending = true;
  run_loop(20ms);
  EXPECT_EQ(timer.due(), now_ + kPumpInterval);
  timer.stop();
  EXPECT_EQ(timer.due(), std::nullopt);
}

TEST_F(PumpTimerTest, TheAnswerToAQueryIsAppliedWhenItArrivesAfterTheTickThatSentIt) {
  PumpTimer timer(*pump_, wakeup_, [this] { return now_; });
  std::thread([this] { send_statuses(1, 1); }).join();
  ASSERT_TRUE(shows("1"));
  now_ += 1s;
  if (auto state = state_.try_borrow()) (*state)->query_due = now_ + 180ms;
  run_loop(20ms);
  now_ += 180ms;
  ASSERT_TRUE(QTest::qWaitFor([&] { return query_sent(); }, 5000));
  const Clock::time_point query_tick = now_;

  // The answer comes 10 ms after the tick that only sent the query: it is applied at once.
  now_ += 10ms;
  std::thread([this] { send_statuses(2, 1); }).join();
  ASSERT_TRUE(QTest::qWaitFor([&] { return timer.due().has_value() || win_.status_text() == "2"; }, 5000));
  EXPECT_NE(timer.due(), query_tick + kPumpInterval) << "not held back until 60 ms after the query's tick";
  ASSERT_TRUE(shows("2"));

  // Events after a tick that applied events still come 60 ms after it.
  const Clock::time_point event_tick = now_;
  now_ += 10ms;
  std::thread([this] { send_statuses(3, 1); }).join();
  ASSERT_TRUE(QTest::qWaitFor([&] { return timer.due().has_value(); }, 5000));
  EXPECT_EQ(timer.due(), event_tick + kPumpInterval);
  EXPECT_TRUE(shows("3"));
}

// The whole program at rest: once start-up's work is done the interface thread wakes only for what
// happens (here nothing), not on a clock.
TEST(IdleWindow, TheInterfaceThreadSleepsWhileNothingHappens) {
  testing::TempDir dir;
  const std::filesystem::path index_path = dir.path() / "index.db";
  ASSERT_TRUE(index::open(index_path).ok());
  RunningShell shell(index_path);
  ASSERT_TRUE(shell.ok());
  ASSERT_TRUE(shell.idle_with_status(QStringLiteral("扫描完成：")));
  run_loop(1000ms);  // the list and the window settle

  int wakes = 0;
  QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance();
  const auto counted = QObject::connect(loop, &QAbstractEventDispatcher::awake, [&] { ++wakes; });
  run_loop(3000ms);
  QObject::disconnect(counted);
  // A poll every 60 ms would wake it about 50 times; the loop's own end and a stray timer are allowed.
  EXPECT_LE(wakes, 8);
}

}  // namespace
}  // namespace larkspan::ui::shell
