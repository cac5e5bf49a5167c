#include "shell/run.hpp"

#include <QApplication>
#include <QTimer>

#include "app/image_loader.hpp"
#include "desktop/qt_desktop.hpp"
#include "i18n/i18n.hpp"
#include "index/index.hpp"
#include "shell/background_threads.hpp"
#include "shell/close_request.hpp"
#include "shell/data_dir.hpp"
#include "shell/display.hpp"
#include "shell/event_pump.hpp"
#include "shell/frame_handlers.hpp"
#include "shell/ui_text.hpp"
#include "window/main_window.hpp"
#include "window/window_loader.hpp"

namespace larkspan::ui::shell {

namespace {

// Creates or upgrades the index once, so that a faulty one stops start-up with its error.
Status check_index(const std::filesystem::path& index_path) {
  auto opened = index::open(index_path);
  if (!opened.ok()) return opened.error();
  return {};
}

}  // namespace

Status run(int& argc, char** argv) {
  auto data_dir = prepare_data_dir(process_environment());
  if (!data_dir.ok()) return data_dir.error();
  const std::filesystem::path index_path = data_dir.value() / "index.db";
  if (Status checked = check_index(index_path); !checked.ok()) return checked.error();
  if (!display_available()) return Error("没有可用的图形显示：DISPLAY 与 WAYLAND_DISPLAY 均未设置");

  QApplication application(argc, argv);
  TextGlobal text;
  ThemeGlobal theme;
  MainWindow win(text, theme);
  auto loaded = load_window(win, text, theme);
  if (!loaded.ok()) return loaded.error();
  text.on_translate([](const QString& key) { return plain_text(i18n::translate(key.toStdString(), true)); });

  auto [commands, command_receiver] = platform::make_channel<app::Command>();
  auto [events, event_receiver] = platform::make_channel<app::Event>();
  auto [image_requests, image_request_receiver] = platform::make_channel<app::ImageRequest>(app::kImageRequestCapacity);

  BackgroundThreads threads;
  threads.start_image_loader(std::move(image_request_receiver), events);

  auto desktop = std::make_shared<desktop::QtDesktop>(&application);
  const app::SharedFlag cancel = std::make_shared<std::atomic<bool>>(false);
  const app::SharedFlag closing = std::make_shared<std::atomic<bool>>(false);
  threads.start_controller(app::ControllerStart{commands, std::move(events), std::move(command_receiver), index_path,
                                                cancel, closing, desktop});
  const auto controller_running = [&threads] { return threads.controller_running(); };

  UiStateCell state;
  install_frame_handlers(win, HandlerParts{&win, &state, commands, cancel});
  win.on_close_requested([parts = CloseParts{&win, &state, closing, cancel, controller_running}] {
    return on_close_requested(parts);
  });

  EventPump pump(PumpParts{&win, &state, std::move(event_receiver), commands, [] { return Clock::now(); },
                           [] { QCoreApplication::quit(); }, controller_running});
  QTimer timer;
  timer.setInterval(kPumpInterval);
  QObject::connect(&timer, &QTimer::timeout, [&pump] { pump.tick(); });
  timer.start();

  loaded.value()->window->show();
  QApplication::exec();
  loaded.value()->window->hide();

  // Shutdown: tasks are cancelled and no new one starts; the controller carries out what was queued
  // before the window closed (saves among it) and ends; then both threads are waited for, briefly.
  cancel->exchange(true);
  closing->exchange(true);
  timer.stop();
  desktop->close();
  image_requests.release();
  loaded.value().reset();
  (void)threads.finish(std::chrono::duration_cast<std::chrono::milliseconds>(kShutdownWait));
  return {};
}

}  // namespace larkspan::ui::shell
