#pragma once
// The running window with everything behind it: globals, window object, QML, the controller and the
// image loader, the handlers and the pump. Made once the application object exists.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/commands.hpp"
#include "app/image_loader.hpp"
#include "desktop/qt_desktop.hpp"
#include "records/error.hpp"
#include "shell/background_threads.hpp"
#include "shell/event_pump.hpp"
#include "shell/pump_timer.hpp"
#include "shell/ui_state.hpp"
#include "shell/user_input_watch.hpp"
#include "window/main_window.hpp"
#include "window/window_loader.hpp"

namespace larkspan::ui::shell {

class ApplicationShell {
 public:
  // Loads the window, starts both threads, installs the handlers and starts the pump. The window is
  // not shown yet.
  // `notices` are what start-up has to tell the user: each is shown once, in the issues list and the
  // status line.
  static Result<std::unique_ptr<ApplicationShell>> start(const std::filesystem::path& index_path,
                                                         std::vector<std::string> notices = {});

  ~ApplicationShell();  // shuts down when that was not done
  ApplicationShell(const ApplicationShell&) = delete;
  ApplicationShell& operator=(const ApplicationShell&) = delete;

  MainWindow& window() { return *win_; }
  QQuickWindow* view() { return loaded_ ? loaded_->window() : nullptr; }
  UiStateCell& state() { return state_; }
  const app::CommandSender& commands() const { return *commands_; }
  bool controller_running() const { return threads_.controller_running(); }

  // After the event loop: cancels, refuses new tasks, stops the pump, lets the controller finish what
  // was queued and waits (bounded) for both threads. True when both ended in time.
  bool shut_down();

 private:
  struct Key {
    explicit Key() = default;
  };

 public:
  explicit ApplicationShell(Key);  // made by start() only

 private:
  TextGlobal text_;
  ThemeGlobal theme_;
  std::unique_ptr<MainWindow> win_;
  std::unique_ptr<LoadedWindow> loaded_;
  UiStateCell state_;
  app::SharedFlag cancel_ = std::make_shared<std::atomic<bool>>(false);
  app::SharedFlag closing_ = std::make_shared<std::atomic<bool>>(false);
  std::optional<app::CommandSender> commands_;
  std::optional<platform::Sender<app::ImageRequest>> image_requests_;
  std::shared_ptr<desktop::QtDesktop> desktop_;
  std::unique_ptr<EventPump> pump_;
  std::unique_ptr<UserInputWatch> input_watch_;
  std::unique_ptr<PumpTimer> pump_timer_;
  BackgroundThreads threads_;
  bool shut_down_ = false;
};

}  // namespace larkspan::ui::shell
