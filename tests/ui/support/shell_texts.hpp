#pragma once
// The shell's handlers on a test window, so that the texts the shell builds come out in the window's
// language as in the program: a language switch goes through the appearance handler, which rebuilds
// them; a dialog opened through its callback gets its opening message from the shell, and the binding
// dialog's selectors and buttons reach the shell's handlers; an item list
// is applied as the controller's answer is, building rows, statistics and details. The commands the
// handlers send are kept unread.

#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "app/commands.hpp"
#include "app/events.hpp"
#include "platform/channel.hpp"
#include "shell/binding_handlers.hpp"
#include "shell/content_events.hpp"
#include "shell/frame_events.hpp"
#include "shell/frame_handlers.hpp"
#include "shell/operation_handlers.hpp"
#include "shell/settings_handlers.hpp"
#include "shell/ui_state.hpp"
#include "window/main_window.hpp"

namespace larkspan::testing {

class ShellTexts {
 public:
  explicit ShellTexts(ui::MainWindow& win) : win_(win) {
    auto [commands, receiver] = platform::make_channel<app::Command>();
    unread_.emplace(std::move(receiver));
    commands_.emplace(commands);
    const ui::shell::HandlerParts parts{&win, &state_, commands, nullptr};
    ui::shell::install_settings_handlers(win, parts);
    ui::shell::install_operation_handlers(win, parts);
    ui::shell::install_binding_handlers(win, parts);
  }

  // What the settings page's language choice does.
  void switch_language(bool english) {
    win_.text_global().set_english(english);
    win_.appearance_changed();
  }

  // The answer to the latest item query.
  void apply_item_list(app::event::ItemList list) {
    list.generation = state().query_generation;
    auto borrowed = state_.try_borrow();
    ASSERT_TRUE(borrowed.has_value());
    ui::shell::EventContext context{win_, **borrowed, *commands_, ui::shell::Clock::now()};
    ui::shell::apply_item_list(context, std::move(list));
  }

  // The interface state between two handler calls.
  ui::shell::UiState& state() {
    auto borrowed = state_.try_borrow();
    EXPECT_TRUE(borrowed.has_value());
    return **borrowed;
  }

 private:
  ui::MainWindow& win_;
  ui::shell::UiStateCell state_;
  std::optional<app::CommandReceiver> unread_;
  std::optional<app::CommandSender> commands_;
};

}  // namespace larkspan::testing
