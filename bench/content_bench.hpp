#pragma once
// The content page's figures, offscreen with the software renderer, 100,000 listed items:
//   apply_100k_ms=      an ItemList of 100,000 items applied by the pump (rows model built and shown)
//   scroll_frame_ms=    median time of one drawn frame while paging down through the list, 1260 x 790
//   search_to_rows_ms=  a typed search to the new rows shown with the real controller and index, less
//                       the 180 ms deadline the query waits for
//   rss_mib=            resident memory with the 100,000 rows shown and every visible icon loaded
// The first three are taken in a fresh process of their own (started with --content-page), whose
// memory holds nothing but the window and the list the pump handed to it.
// Included by ui_bench.cpp (its items and index).

#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QCoreApplication>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/command_runner.hpp"
#include "shell/content_handlers.hpp"
#include "shell/item_query.hpp"
#include "bench_window.hpp"
#include "window/content_rows_model.hpp"

namespace content_bench {

inline QQuickItem* find_named(QQuickItem* root, const char* name) {
  if (root == nullptr) return nullptr;
  if (root->objectName() == QLatin1String(name)) return root;
  for (QQuickItem* child : root->childItems()) {
    if (QQuickItem* found = find_named(child, name)) return found;
  }
  return nullptr;
}

inline double rss_mib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return -1;
}

// Lets the event loop run until `done` holds or the time is up.
template <class Done>
bool wait_for(Done done, int timeout_ms) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeout_ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

inline double elapsed_ms(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// The pump and the window over a list the bench hands in.
inline void apply_and_scroll(std::vector<larkspan::records::Item> items, std::FILE* out) {
  using namespace larkspan;
  bench::BenchWindow shown;
  QQuickWindow* window = shown.window();
  if (window == nullptr) return;
  ui::MainWindow& win = shown.win;
  ui::shell::UiStateCell state;
  auto [commands, command_receiver] = platform::make_channel<app::Command>();
  auto [events, event_receiver] = platform::make_channel<app::Event>();
  auto [requests, request_receiver] = platform::make_channel<app::ImageRequest>(app::kImageRequestCapacity);
  std::optional<platform::Sender<app::ImageRequest>> request_sender(std::move(requests));
  ui::shell::install_content_handlers(
      win, ui::shell::HandlerParts{&win, &state, commands, {}, [] { return ui::shell::Clock::now(); },
                                   ui::shell::make_icon_cache(request_sender)});
  ui::shell::EventPump pump(ui::shell::PumpParts{&win, &state, std::move(event_receiver), commands,
                                                 [] { return ui::shell::Clock::now(); }, [] {}, [] { return true; }});
  window->grabWindow();

  app::event::ItemList list;
  list.items = std::move(items);
  (void)events.send(std::move(list));
  const auto start = std::chrono::steady_clock::now();
  pump.tick();
  const double apply_ms = elapsed_ms(start);
  window->grabWindow();
  std::fprintf(out, "apply_100k_ms=%.0f\n", apply_ms);

  // Every visible row asked for its icon: answer each with a 64 x 64 picture.
  for (;;) {
    auto [status, request] = request_receiver.try_receive();
    if (status != platform::ReceiveStatus::Value) break;
    (void)events.send(app::event::ImageLoaded{request->item_id, request->icon_key,
                                              app::ImageData{std::vector<uint8_t>(64 * 64 * 4, 200), 64, 64}});
  }
  pump.tick();
  window->grabWindow();
  // Taken before paging: the frames below leave script garbage behind that the engine collects on
  // its own schedule, not memory the shown list needs.
  const double rss = rss_mib();

  QQuickItem* view = find_named(window->contentItem(), "contentList");
  std::vector<double> frames;
  for (int page = 1; page <= 120 && view != nullptr; ++page) {
    view->setProperty("contentY", page * view->height());
    const auto frame = std::chrono::steady_clock::now();
    window->grabWindow();
    frames.push_back(elapsed_ms(frame));
  }
  std::sort(frames.begin(), frames.end());
  std::fprintf(out, "scroll_frame_ms=%.1f\n", frames.empty() ? -1.0 : frames[frames.size() / 2]);
  std::fprintf(out, "rss_mib=%.0f\n", rss);
}

// The real program over the prepared index: one typed character to the rows that answer it.
inline double search_to_rows(const std::filesystem::path& index_path) {
  using namespace larkspan;
  auto started = ui::shell::ApplicationShell::start(index_path);
  if (!started.ok()) return -1;
  ui::shell::ApplicationShell& shell = *started.value();
  shell.view()->show();
  ui::MainWindow& win = shell.window();
  const auto rows = [&] {
    const auto* model = qobject_cast<const ui::ContentRowsModel*>(win.item_rows());
    return model == nullptr ? -1 : model->size();
  };
  wait_for([&] { return rows() > 1000 && !win.busy(); }, 120000);
  bool changed = false;
  const auto connection = QObject::connect(&win, &ui::MainWindow::item_rows_changed, [&] { changed = true; });
  const auto start = std::chrono::steady_clock::now();
  win.set_search_text(QStringLiteral("9"));
  wait_for([&] { return changed; }, 60000);
  shell.view()->grabWindow();
  const double ms = elapsed_ms(start) - 180.0;
  QObject::disconnect(connection);
  std::printf("search_to_rows_ms=%.0f\n", ms);
  shell.view()->hide();
  (void)shell.shut_down();
  return ms;
}

// The child: the list made here is handed to the pump; the figures go into `answer`.
template <class MakeItems>
int content_page(const std::filesystem::path& answer, MakeItems make_items) {
  int argc = 1;
  char name[] = "ui_bench";
  char* argv[] = {name, nullptr};
  QGuiApplication application(argc, argv);
  std::FILE* out = std::fopen(answer.c_str(), "w");
  if (out == nullptr) return 1;
  apply_and_scroll(make_items(), out);
  return std::fclose(out) == 0 ? 0 : 1;
}

// Prints the content page's figures; returns search_to_rows_ms.
inline double run(const std::filesystem::path& work, const std::filesystem::path& index_path) {
  const std::filesystem::path answer = work / "content_page";
  std::filesystem::remove(answer);
  auto status = larkspan::platform::run_command({"/proc/self/exe", "--content-page", answer.string()},
                                                std::chrono::seconds(300));
  std::ifstream figures(answer);
  std::string line;
  while (std::getline(figures, line)) std::printf("%s\n", line.c_str());
  if (!status.ok() || status.value() != 0) std::fprintf(stderr, "ui_bench: the content page child failed\n");

  int argc = 1;
  char name[] = "ui_bench";
  char* argv[] = {name, nullptr};
  QGuiApplication application(argc, argv);
  return search_to_rows(index_path);
}

}  // namespace content_bench
