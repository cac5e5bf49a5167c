#include "shell/application_shell.hpp"

#include <QCoreApplication>

#include "paths/paths.hpp"
#include "shell/close_request.hpp"
#include "shell/content_handlers.hpp"
#include "shell/frame_handlers.hpp"
#include "shell/item_query.hpp"
#include "shell/operation_handlers.hpp"
#include "shell/settings_handlers.hpp"
#include "shell/space_handlers.hpp"
#include "shell/status_line.hpp"
#include "shell/ui_text.hpp"

namespace larkspan::ui::shell {

ApplicationShell::ApplicationShell(Key) {}

ApplicationShell::~ApplicationShell() { (void)shut_down(); }

Result<std::unique_ptr<ApplicationShell>> ApplicationShell::start(const std::filesystem::path& index_path,
                                                                  std::vector<std::string> notices) {
  auto shell = std::make_unique<ApplicationShell>(Key{});
  ApplicationShell& s = *shell;
  s.win_ = std::make_unique<MainWindow>(s.text_, s.theme_);

  auto wakeup = platform::Wakeup::make();
  if (!wakeup.ok()) return wakeup.error();
  auto [commands, command_receiver] = platform::make_channel<app::Command>();
  auto [events, event_receiver] = platform::make_channel<app::Event>();
  // An event that finds the channel empty wakes the interface thread.
  event_receiver.on_arrival([wake = wakeup.value()] { wake->raise(); });
  auto [image_requests, image_request_receiver] = platform::make_channel<app::ImageRequest>(app::kImageRequestCapacity);
  s.commands_ = commands;
  s.image_requests_ = std::move(image_requests);

  s.threads_.start_image_loader(std::move(image_request_receiver), events);
  s.desktop_ = std::make_shared<desktop::QtDesktop>(QCoreApplication::instance());
  // Start-up's notices are the first events the pump applies: each in the issues list and the status line.
  for (const std::string& notice : notices) {
    app::send_event(events, app::event::Issue{notice});
    app::send_event(events, app::event::Status{notice, app::event::StatusKind::Notice});
  }
  // The controller starts before the window loads: it opens the index and reads the first list the
  // window will ask for while the pages are made. Until the pump runs, its events wait in the channel.
  s.threads_.start_controller(app::ControllerStart{.commands = commands,
                                                   .events = std::move(events),
                                                   .receiver = std::move(command_receiver),
                                                   .index_path = index_path,
                                                   .cancel = s.cancel_,
                                                   .closing = s.closing_,
                                                   .desktop = s.desktop_,
                                                   .opening_query = opening_item_query()});

  auto loaded = load_window(*s.win_, s.text_, s.theme_);
  if (!loaded.ok()) return loaded.error();
  s.loaded_ = std::move(loaded).value();
  s.text_.on_translate(english_from_table);
  // The settings page names the folder that holds the index.
  s.win_->set_data_dir_text(plain_text(paths::display_text(index_path.parent_path())));
  const auto controller_running = [threads = &s.threads_] { return threads->controller_running(); };

  MainWindow& win = *s.win_;
  const HandlerParts parts{
      &win, &s.state_, commands, s.cancel_, [] { return Clock::now(); }, make_icon_cache(s.image_requests_)};
  install_frame_handlers(win, parts);
  install_settings_handlers(win, parts);
  install_operation_handlers(win, parts);
  install_content_handlers(win, parts);
  install_space_handlers(win, parts);
  win.on_close_requested([parts = CloseParts{&win, &s.state_, s.closing_, s.cancel_, controller_running}] {
    return on_close_requested(parts);
  });

  s.pump_ = std::make_unique<EventPump>(PumpParts{&win, &s.state_, std::move(event_receiver), commands,
                                                  [] { return Clock::now(); },
                                                  [win = QPointer<MainWindow>(&win)] {
                                                    if (win) emit win->close_now();
                                                    QCoreApplication::quit();
                                                  },
                                                  controller_running});
  if (QQuickWindow* view = s.view()) {
    s.input_watch_ = std::make_unique<UserInputWatch>(*view, [state = &s.state_] {
      if (auto borrowed = state->try_borrow()) release_status(**borrowed);
    });
  }
  s.pump_timer_ = std::make_unique<PumpTimer>(*s.pump_, std::move(wakeup).value());
  return shell;
}

bool ApplicationShell::shut_down() {
  if (shut_down_) return true;
  shut_down_ = true;
  cancel_->exchange(true);
  // Normally set by the close request already; also when the loop ended another way.
  closing_->exchange(true);
  if (pump_timer_) pump_timer_->stop();
  if (desktop_) desktop_->close();
  image_requests_.reset();  // the image loader ends once no request can come
  loaded_.reset();
  return threads_.finish(std::chrono::duration_cast<std::chrono::milliseconds>(kShutdownWait));
}

}  // namespace larkspan::ui::shell
