// The window's two speed figures, offscreen with the software renderer.
//   first_frame_ms=     process start to the first frame the window has drawn, with an index of
//                       100,000 items already on disk (a fresh process is started for it)
//   pump_events_per_s=  events the pump applies per second of its own work, for a burst of 10,000
//                       Progress events
//   burst_drain_ms=     wall time from the burst's arrival until the pump has applied all of it on
//                       its 60 ms timer (100 per tick: about 6,000)
// The storage page's figures are in treemap_bench.hpp.
// Run: build/release/bench/ui_bench [work folder]; the index is made once and kept there.

#include <QApplication>
#include <QCoreApplication>
#include <QQuickWindow>
#include <QTimer>

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "index/index.hpp"
#include "index/item_store.hpp"
#include "paths/paths.hpp"
#include "platform/command_runner.hpp"
#include "records/item.hpp"
#include "shell/application_shell.hpp"
#include "shell/event_pump.hpp"

#include "bench_child.hpp"
#include "content_bench.hpp"
#include "list_query_bench.hpp"
#include "preview_bench.hpp"
#include "treemap_bench.hpp"

namespace {

using namespace larkspan;
using BenchClock = std::chrono::steady_clock;

constexpr int kItemCount = 100000;
constexpr int kBurst = 10000;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "ui_bench: %s\n", what.c_str());
  std::exit(1);
}

// Milliseconds since this process started, from the kernel's record of its start.
double ms_since_process_start() {
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  for (int i = 3; i <= 22; ++i) fields >> field;  // field 22: start time in clock ticks since boot
  const double started_ms = std::stod(field) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6 - started_ms;
}

std::vector<records::Item> make_items() {
  const records::ItemKind kinds[] = {records::ItemKind::World, records::ItemKind::Mod, records::ItemKind::ResourcePack,
                                     records::ItemKind::DataPack, records::ItemKind::Mod};
  std::vector<records::Item> items;
  items.reserve(kItemCount);
  for (int i = 0; i < kItemCount; ++i) {
    records::Item item;
    item.kind = kinds[i % std::size(kinds)];
    item.source = "/home/player/.minecraft";
    item.root = item.source;
    item.name = "Item " + std::to_string(i);
    item.folder = "item-" + std::to_string(i);
    item.path = std::filesystem::path("/home/player/.minecraft/versions/1.20/mods") / item.folder;
    item.id = std::string(records::item_kind_index_text(item.kind)) + ":" + paths::compare_key(item.path);
    item.game_dir = "/home/player/.minecraft/versions/1.20";
    item.ownership = "1.20";
    item.size = 1000 + static_cast<uint64_t>(i);
    item.size_complete = true;
    item.modified_ms = 1600000000000LL + i;
    item.metadata_status = "已读取元信息";
    items.push_back(std::move(item));
  }
  return items;
}

void prepare_index(const std::filesystem::path& index_path) {
  if (std::filesystem::exists(index_path)) return;
  auto index = index::open(index_path);
  if (!index.ok()) fail(index.error().chain());
  if (Status stored = index::store_items(index.value(), make_items(), 1); !stored.ok()) fail(stored.error().chain());
}

// The child: start the window on the prepared index and write the time of its first frame.
int first_frame(const std::filesystem::path& index_path, const std::filesystem::path& answer) {
  int argc = 1;
  char name[] = "ui_bench";
  char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  auto shell = ui::shell::ApplicationShell::start(index_path);
  if (!shell.ok()) fail(shell.error().chain());
  double first = -1;
  QObject::connect(shell.value()->view(), &QQuickWindow::frameSwapped, [&] {
    if (first >= 0) return;
    first = ms_since_process_start();
    QCoreApplication::quit();
  });
  QTimer::singleShot(30000, [] { QCoreApplication::quit(); });
  shell.value()->view()->show();
  QApplication::exec();
  shell.value()->view()->hide();
  (void)shell.value()->shut_down();
  std::ofstream(answer) << first;
  return first >= 0 ? 0 : 1;
}

void pump_burst() {
  int argc = 1;
  char name[] = "ui_bench";
  char* argv[] = {name, nullptr};
  QCoreApplication application(argc, argv);
  ui::MainWindow win;
  ui::shell::UiStateCell state;
  auto [commands, command_receiver] = platform::make_channel<app::Command>();
  auto [events, event_receiver] = platform::make_channel<app::Event>();
  ui::shell::EventPump pump(ui::shell::PumpParts{&win, &state, std::move(event_receiver), commands,
                                                 [] { return ui::shell::Clock::now(); }, [] {}, [] { return true; }});
  for (int i = 0; i < kBurst; ++i) {
    (void)events.send(app::event::Progress{"正在写入索引 " + std::to_string(i), static_cast<float>(i) / kBurst});
  }
  int applied = 0;
  double working_ms = 0;
  const auto arrived = BenchClock::now();
  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);  // as the shell's pump
  timer.setInterval(ui::shell::kPumpInterval);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    const auto start = BenchClock::now();
    applied += pump.tick();
    working_ms += std::chrono::duration<double, std::milli>(BenchClock::now() - start).count();
    if (applied >= kBurst) QCoreApplication::quit();
  });
  timer.start();
  QCoreApplication::exec();
  const double drain_ms = std::chrono::duration<double, std::milli>(BenchClock::now() - arrived).count();
  std::printf("pump_events_per_s=%.0f\n", applied / (working_ms / 1000.0));
  std::printf("burst_drain_ms=%.0f\n", drain_ms);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("QT_QUICK_BACKEND", "software", 0);
  if (argc == 4 && std::string(argv[1]) == "--first-frame") return first_frame(argv[2], argv[3]);
  if (argc == 3 && std::string(argv[1]) == "--content-page") return content_bench::content_page(argv[2], make_items);
  if (argc == 4 && std::string(argv[1]) == bench::kChildFlag) {
    const std::string child = argv[2];
    if (child == "preview") return bench::run_as_child(argv[3], [] { preview_bench::run(); });
    if (child == "treemap") return bench::run_as_child(argv[3], [] { treemap_bench::run(); });
    return 2;
  }

  const std::filesystem::path work = argc > 1 ? std::filesystem::path(argv[1])
                                              : std::filesystem::temp_directory_path() / "larkspan-ui-bench";
  std::filesystem::create_directories(work);
  const std::filesystem::path index_path = work / "index.db";
  prepare_index(index_path);

  const std::filesystem::path answer = work / "first_frame_ms";
  std::filesystem::remove(answer);
  auto status = platform::run_command({"/proc/self/exe", "--first-frame", index_path.string(), answer.string()},
                                      std::chrono::seconds(60));
  if (!status.ok() || status.value() != 0) fail("the window did not draw a frame");
  std::ifstream read(answer);
  double first = -1;
  read >> first;
  std::printf("first_frame_ms=%.0f\n", first);
  pump_burst();
  list_query_bench::run(index_path, content_bench::run(work, index_path));
  bench::run_child(work, "preview");
  bench::run_child(work, "treemap");
  return 0;
}
