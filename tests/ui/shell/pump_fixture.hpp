#pragma once
// A window object, the interface state and the pump, with the controller's ends of the channels held
// by the test and a clock the test moves.

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "shell/event_pump.hpp"
#include "shell/ui_state.hpp"
#include "support/waiting_values.hpp"
#include "ui/support/model_testers.hpp"
#include "window/main_window.hpp"

namespace larkspan::ui::shell {

class PumpFixture : public ::testing::Test {
 protected:
  PumpFixture() {
    auto [commands, command_receiver] = platform::make_channel<app::Command>();
    auto [events, event_receiver] = platform::make_channel<app::Event>();
    commands_.emplace(std::move(command_receiver));
    events_.emplace(std::move(events));
    sender_.emplace(commands);
    pump_.emplace(PumpParts{&win_, &state_, std::move(event_receiver), commands, [this] { return now_; },
                            [this] { ++quits_; }, [this] { return controller_running_; }});
  }

  void send(app::Event event) { ASSERT_TRUE(events_->send(std::move(event))); }
  // What the event loop does after a handler or a tick: the change watches react.
  static void react() { QCoreApplication::processEvents(); }
  int tick() { return pump_->tick(); }
  void advance(std::chrono::milliseconds by) { now_ += by; }

  // The commands the shell sent, oldest first.
  std::vector<app::Command> sent() { return testing::take_waiting(*commands_); }

  // The state between ticks (the pump holds it only during one).
  UiState& state() {
    auto borrowed = state_.try_borrow();
    EXPECT_TRUE(borrowed.has_value());
    return **borrowed;
  }

  MainWindow win_;
  testing::WindowModelTesters model_testers_{win_};
  UiStateCell state_;
  Clock::time_point now_ = Clock::time_point() + std::chrono::hours(1);
  int quits_ = 0;
  bool controller_running_ = true;
  std::optional<app::CommandReceiver> commands_;
  std::optional<app::EventSender> events_;
  std::optional<app::CommandSender> sender_;
  std::optional<EventPump> pump_;
};

template <class T>
bool is(const app::Command& command) {
  return std::holds_alternative<T>(command);
}

}  // namespace larkspan::ui::shell
