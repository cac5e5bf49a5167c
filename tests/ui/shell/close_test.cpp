// Closing the window: the close request's answer, a command that cannot be sent, and the commands
// queued just before the window closed, which the controller still carries out.
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

#include "index/index.hpp"
#include "index/settings_row.hpp"
#include "pump_fixture.hpp"
#include "running_shell.hpp"
#include "shell/background_threads.hpp"
#include "shell/close_request.hpp"
#include "shell/frame_handlers.hpp"
#include "shell/session_end.hpp"
#include "support/temp_dir.hpp"

namespace larkspan::ui::shell {
namespace {

using namespace std::chrono_literals;

// Calls on_close_requested directly with flags the test owns. The handler and the test look at the
// same atomics, so a test reads from closing_ and cancel_ what the handler stored.
class CloseRequest : public PumpFixture {
 protected:
  CloseParts parts() {
    // The controller check is a callable and not a value, so a change to controller_running_ also
    // counts for parts made earlier.
    return CloseParts{&win_, &state_, closing_, cancel_, [this] { return controller_running_; }};
  }
  app::SharedFlag closing_ = std::make_shared<std::atomic<bool>>(false);
  app::SharedFlag cancel_ = std::make_shared<std::atomic<bool>>(false);
};

TEST_F(CloseRequest, AnswersByTaskAndControllerAndAlwaysSetsBothFlags) {
  struct Case {
    bool busy;
    bool controller_running;
    bool keep_shown;
  };
  // Only a busy window with a running controller is kept shown: that controller will still report
  // the task's end, and the window can wait for it.
  const Case cases[] = {
      {false, true, false},
      {true, true, true},
      {true, false, false},  // the controller ended: nothing will ever report the task's end
      {false, false, false},
  };
  for (const Case& c : cases) {
    // The row before left both flags set. Without this reset the two flag checks below would pass
    // even if the handler stored nothing.
    closing_->store(false);
    cancel_->store(false);
    state().close_pending = false;
    win_.set_busy(c.busy);
    controller_running_ = c.controller_running;
    EXPECT_EQ(on_close_requested(parts()), c.keep_shown) << c.busy << c.controller_running;
    EXPECT_TRUE(closing_->load());
    EXPECT_TRUE(cancel_->load());
    // close_pending has to agree with the answer: it records that a close is owed once the task is
    // over. A window that may close now leaves it false.
    EXPECT_EQ(state().close_pending, c.keep_shown);
  }
}

// The wait is ended by an event, not by time. The first tick has no news of the task and must not
// quit; the tick after TaskRunning{false} finds the pending close and quits exactly once, although
// the close was asked for twice.
TEST_F(CloseRequest, WhileATaskRunsTheWindowSaysItWaitsAndClosesWhenTheTaskEnds) {
  win_.text_global().set_english(true);
  win_.set_busy(true);
  EXPECT_TRUE(on_close_requested(parts()));
  EXPECT_TRUE(on_close_requested(parts())) << "asked again meanwhile: the same answer";
  EXPECT_EQ(win_.status_text(), QStringLiteral("Cancelling tasks; closing after cleanup…"));
  tick();
  EXPECT_EQ(quits_, 0);
  send(app::event::TaskRunning{false});
  tick();
  EXPECT_EQ(quits_, 1);
}

// A null window leaves nothing to keep shown, so the answer is false, but the closing flag must
// still be set for the threads that watch it.
TEST_F(CloseRequest, WithTheWindowGoneItOnlySetsTheFlags) {
  CloseParts gone = parts();
  gone.win = nullptr;
  EXPECT_FALSE(on_close_requested(gone));
  EXPECT_TRUE(closing_->load());
}

// Busy has to be taken back when the send fails. No controller is left to report a task's end, so
// a window left busy could wait for an event that never comes.
TEST_F(CloseRequest, ACommandThatCannotBeSentLeavesTheWindowNotBusyAndClosable) {
  commands_.reset();  // the controller's end of the channel is gone
  EXPECT_FALSE(send_task_command(win_, state(), *sender_, app::command::FindDuplicates{}));
  EXPECT_FALSE(win_.busy());
  EXPECT_EQ(win_.status_text(), QStringLiteral("操作失败：后台服务已停止"));
  EXPECT_FALSE(on_close_requested(parts()));
}

TEST_F(CloseRequest, ACommandThatIsSentMarksTheWindowBusy) {
  EXPECT_TRUE(send_task_command(win_, state(), *sender_, app::command::FindDuplicates{}));
  EXPECT_TRUE(win_.busy());
  ASSERT_EQ(sent().size(), 1u);
}

// The controller with its real index: commands queued before the window closed are carried out.
class ControllerShutdown : public ::testing::Test {
 protected:
  std::filesystem::path index_path() const { return dir_.path() / "index.db"; }

  // Starts the controller with `queued` already waiting and the window already closed.
  bool close_with(std::vector<app::Command> queued) {
    // The sender is passed on below without a move and lives until this function returns, so the
    // controller cannot count on the last sender going away as its sign to end.
    auto [commands, receiver] = platform::make_channel<app::Command>();
    auto [events, event_receiver] = platform::make_channel<app::Event>();
    // Sent before the controller thread starts, so the commands are already waiting when it first
    // looks at the channel.
    for (app::Command& command : queued) EXPECT_TRUE(commands.send(std::move(command)));
    auto closing = std::make_shared<std::atomic<bool>>(true);
    auto cancel = std::make_shared<std::atomic<bool>>(true);
    BackgroundThreads threads;
    threads.start_controller(
        app::ControllerStart{commands, std::move(events), std::move(receiver), index_path(), cancel, closing, nullptr});
    return threads.finish(10s);
  }

  // Opens the index file anew, so the values come from disk and not from the controller's memory.
  // Call it once the threads have finished. Settings that fail to load fail the test and give
  // default settings.
  records::Settings stored_settings() const {
    auto index = index::open(index_path());
    EXPECT_TRUE(index.ok());
    auto settings = index::load_settings(index.value());
    EXPECT_TRUE(settings.ok());
    return settings.ok() ? settings.value() : records::Settings{};
  }

  testing::TempDir dir_;
};

TEST_F(ControllerShutdown, SavesQueuedJustBeforeClosingAreOnDiskAfterwards) {
  std::vector<app::Command> queued;
  queued.emplace_back(app::command::SetWatching{false});
  queued.emplace_back(app::command::SaveAppearance{true, true, 1});
  queued.emplace_back(app::command::Refresh{});  // refused: the window is closing
  ASSERT_TRUE(close_with(std::move(queued)));
  // SetWatching{false} must come back as watch_enabled false, and the first two values of
  // SaveAppearance as english and light_theme true. The refused Refresh behind them must not cost
  // either save.
  const records::Settings settings = stored_settings();
  EXPECT_FALSE(settings.watch_enabled);
  EXPECT_TRUE(settings.english);
  EXPECT_TRUE(settings.light_theme);
}

TEST_F(ControllerShutdown, AControllerThatCannotOpenItsIndexEndsAndIsSeenGone) {
  // The parent of this path is a plain file, so no index.db can be made under it.
  const std::filesystem::path blocked = dir_.write("not-a-folder", "x") / "index.db";
  auto [commands, receiver] = platform::make_channel<app::Command>();
  auto [events, event_receiver] = platform::make_channel<app::Event>();
  BackgroundThreads threads;
  // Both flags start false, so the controller's end can only come from the index that failed to
  // open, not from a request to close.
  threads.start_controller(app::ControllerStart{commands, std::move(events), std::move(receiver), blocked,
                                                std::make_shared<std::atomic<bool>>(false),
                                                std::make_shared<std::atomic<bool>>(false), nullptr});
  ASSERT_TRUE(threads.finish(10s)) << "it ends by itself";
  EXPECT_FALSE(threads.controller_running());
}

// SIGTERM (a logout, kill) reaches the window as its close request: the window closes, and a save
// queued just before is on disk once the threads are done.
TEST(SessionEnd, ATerminationSignalClosesTheWindowAndKeepsTheQueuedSave) {
  testing::TempDir dir;
  const std::filesystem::path index_path = dir.path() / "index.db";
  // Creates the index before the shell opens the same path; the temporary result is dropped at the
  // end of this statement.
  ASSERT_TRUE(index::open(index_path).ok());
  // This must be in place before the raise below, because the default action of SIGTERM ends the
  // whole test process.
  auto caught = platform::SessionSignals::install();
  ASSERT_TRUE(caught.ok()) << caught.error().chain();
  RunningShell shell(index_path);
  ASSERT_TRUE(shell.ok());
  // The start-up scan has to be over first: a close request during a running task is held back
  // until that task ends.
  ASSERT_TRUE(shell.idle_with_status(QStringLiteral("扫描完成：")));
  QQuickWindow* view = shell.item("keyScope")->window();
  SessionEndWatch watch(*caught.value(), [view] { view->close(); });

  shell.win().set_watch_enabled(false);
  shell.win().set_watching();  // queued for the controller
  ASSERT_EQ(::raise(SIGTERM), 0);
  // qWaitFor goes on handling Qt events while it waits, which the window needs in order to close.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isVisible(); }, 10000)) << "the window closed";
  // The threads must be done before the index is read below, or the check could run ahead of the
  // queued save.
  EXPECT_TRUE(shell.shut_down());
  auto index = index::open(index_path);
  ASSERT_TRUE(index.ok());
  auto settings = index::load_settings(index.value());
  ASSERT_TRUE(settings.ok());
  EXPECT_FALSE(settings.value().watch_enabled);
}

}  // namespace
}  // namespace larkspan::ui::shell
