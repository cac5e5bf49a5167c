// The window as a user waits for it: the real program (the larkspan binary the build makes, the one
// scripts/run starts) as a child process on a data folder whose index holds 100,000 worlds, the
// opening page's kind. It runs under QT_QPA_PLATFORM=offscreen and, when
// DISPLAY is set, once more under xcb (those figures carry the prefix "xcb_"). Each figure is a
// median; the program is a fresh process for every start.
//   rows_shown_ms=        process start to the first frame that shows rows (median of kStarts starts)
//   rows_shown_tree_ms=   the same with make_tree.py's game folder (100,000 files) registered beside
//                         and on disk: the start-up refresh walks it while the first list is shown
//                         (median of kStarts starts, after one start that indexed the folder)
//   search_to_rows_ms=    a typed "9" (a key event into the search field) to the first frame showing
//                         the rows that match, the 180 ms query deadline included (median of
//                         kCycles, once the start-up refresh has ended)
//   clear_to_rows_ms=     Backspace from there to the first frame showing all 100,000 rows again
//   wheel_frame_p50_ms=   one mouse-wheel notch over the list (a wheel event given to the window system
//   wheel_frame_p95_ms=   input queue, as the display server's) to the first frame that shows the list
//   wheel_frame_max_ms=   moved (kNotches notches, one at a time, each after the last has settled)
//   wheel_up_frame_p50_ms=  the same for kNotches notches back up from there, where every notch
//   wheel_up_frame_p95_ms=  brings rows in above those the list already has
//   wheel_up_frame_max_ms=
//   rss_listed_mib=       resident memory with the 100,000 rows listed, before the cycles
//   rss_after_cycles_mib= resident memory after kCycles search/clear cycles
//   peak_rss_mib=         the program's peak resident memory (VmHWM) after all of that
// Figures of parts, measured in this process:
//   pump_events_per_s=    events the pump applies per second of its own work, for a burst of 10,000
//                         Progress events
//   burst_drain_ms=       wall time from the burst's arrival until the pump has applied all of it on
//                         its 60 ms timer (100 per tick: about 6,000)
//   list_query_ms=, search_to_rows_ratio=   see list_query_bench.hpp
// The storage page's and the operation dialog's figures are in treemap_bench.hpp and preview_bench.hpp.
// Run: build/release/bench/ui_bench [--list-query] [--program PATH] [--tree PATH] [work folder]; the
// data folders (and the game folder, unless --tree gives one) are made once and kept there;
// --list-query prints the list query's figures alone; --program starts another build of the program
// (a baseline).

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_child.hpp"
#include "bench_timing.hpp"
#include "list_query_bench.hpp"
#include "platform/allocator_tuning.hpp"
#include "preview_bench.hpp"
#include "program_session.hpp"
#include "shell/event_pump.hpp"
#include "treemap_bench.hpp"
#include "world_index.hpp"

namespace {

using namespace larkspan;
using namespace std::chrono_literals;
using program_session::Frame;
using program_session::Session;

constexpr int kItemCount = bench::kWorldCount;
constexpr int kBurst = 10000;
constexpr int kStarts = 5;
constexpr int kCycles = 10;
constexpr int kNotches = 60;

// Qt's key codes and modifier bits (Qt::Key, Qt::KeyboardModifier).
constexpr int kKey9 = 0x39;
constexpr int kKeyF = 0x46;
constexpr int kKeyBackspace = 0x01000003;
constexpr int kControl = 0x04000000;

[[noreturn]] void fail(const std::string& what) { bench::fail_with("ui_bench", what); }

// Waits until every world is listed and nothing is busy, then for the window to rest: the start-up
// refresh (which has nothing to walk) and the list it asks for again are done then.
bool wait_until_idle(Session& program) {
  const auto listed = program.frame_where([](const Frame& f) { return !f.busy && f.rows == kItemCount; }, 600s);
  return listed && program.settle(1000ms, 60s);
}

double percentile(std::vector<double> values, double share) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(std::ceil(share * static_cast<double>(values.size()))) - 1;
  return values[std::min(at, values.size() - 1)];
}

struct Figures {
  std::vector<double> rows_shown;
  std::vector<double> search;
  std::vector<double> clear;
  std::vector<double> wheel;
  std::vector<double> wheel_up;
  std::vector<double> rows_shown_tree;
  double rss_listed = -1;
  double rss_after_cycles = -1;
  double peak = -1;
};

// One start that ends as soon as the rows are shown.
void time_rows_shown(const std::filesystem::path& program, const std::filesystem::path& data,
                     const std::string& platform, Figures& figures) {
  Session started(program, data, platform);
  if (!started.ok()) fail("the program did not start");
  const auto shown = started.frame_where([](const Frame& f) { return f.rows > 0; }, 120s);
  if (!shown) fail("no rows were shown");
  figures.rows_shown.push_back(program_session::ms_between(started.started(), shown->at));
  if (!started.close(120s)) fail("the program did not end");
}

// With a real game folder registered: one start that indexes it and comes to rest, then kStarts
// starts timed to their first rows, each closed at once (its start-up refresh is cancelled).
void time_rows_shown_with_tree(const std::filesystem::path& program, const std::filesystem::path& data,
                               const std::string& platform, Figures& figures) {
  {
    Session first(program, data, platform);
    if (!first.ok()) fail("the program did not start");
    if (!first.frame_where([](const Frame& f) { return f.busy; }, 120s)) fail("the start-up refresh did not run");
    if (!first.frame_where([](const Frame& f) { return !f.busy; }, 600s)) fail("the start-up refresh did not end");
    if (!first.settle(1000ms, 60s) || !first.close(120s)) fail("the program did not end");
  }
  std::vector<double> shown;
  for (int start = 0; start < kStarts; ++start) {
    Session started(program, data, platform);
    if (!started.ok()) fail("the program did not start");
    const auto rows = started.frame_where([](const Frame& f) { return f.rows > 0; }, 120s);
    if (!rows) fail("no rows were shown");
    figures.rows_shown_tree.push_back(program_session::ms_between(started.started(), rows->at));
    if (!started.close(120s)) fail("the program did not end");
  }
}

void search_cycles(Session& program, Figures& figures) {
  // Ctrl+F puts the keyboard in the search field.
  program.key(kKeyF, kControl, "");
  program.settle(300ms, 10s);
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    auto typed = program_session::Clock::now();
    program.key(kKey9, 0, "9");
    const auto narrowed = program.frame_where([](const Frame& f) { return f.rows > 0 && f.rows < kItemCount; }, 60s);
    if (!narrowed) fail("the search did not narrow the list");
    figures.search.push_back(program_session::ms_between(typed, narrowed->at));
    program.settle(300ms, 30s);

    typed = program_session::Clock::now();
    program.key(kKeyBackspace, 0, "");
    const auto whole = program.frame_where([](const Frame& f) { return f.rows == kItemCount; }, 60s);
    if (!whole) fail("clearing the search did not bring back the whole list");
    figures.clear.push_back(program_session::ms_between(typed, whole->at));
    program.settle(300ms, 30s);
  }
}

// kNotches notches down (a negative angle) or up, each timed into `times`.
void wheel_notches(Session& program, int angle, std::vector<double>& times) {
  const auto centre = program.list_centre(10s);
  if (!centre) fail("the content list was not found");
  double y = program.last_frame().content_y;
  for (int notch = 0; notch < kNotches; ++notch) {
    const auto sent = program_session::Clock::now();
    program.wheel(centre->first, centre->second, angle);
    const auto moved = program.frame_where([&](const Frame& f) { return f.content_y != y; }, 10s);
    if (!moved) fail("a wheel notch did not move the list");
    times.push_back(program_session::ms_between(sent, moved->at));
    program.settle(150ms, 10s);
    y = program.last_frame().content_y;
  }
}

Figures measure(const std::filesystem::path& program, const std::filesystem::path& data,
                const std::filesystem::path& tree_data, const std::string& platform) {
  Figures figures;
  {
    Session session(program, data, platform);
    if (!session.ok()) fail("the program did not start");
    const auto shown = session.frame_where([](const Frame& f) { return f.rows > 0; }, 120s);
    if (!shown) fail("no rows were shown");
    figures.rows_shown.push_back(program_session::ms_between(session.started(), shown->at));
    if (!wait_until_idle(session)) fail("the window did not come to rest with every world listed");
    figures.rss_listed = session.memory_mib("VmRSS");
    search_cycles(session, figures);
    figures.rss_after_cycles = session.memory_mib("VmRSS");
    wheel_notches(session, -120, figures.wheel);
    wheel_notches(session, 120, figures.wheel_up);
    figures.peak = session.memory_mib("VmHWM");
    if (!session.close(120s)) fail("the program did not end");
  }
  for (int start = 1; start < kStarts; ++start) time_rows_shown(program, data, platform, figures);
  time_rows_shown_with_tree(program, tree_data, platform, figures);
  return figures;
}

void print(const Figures& f, const std::string& prefix) {
  std::printf("%srows_shown_ms=%.0f\n", prefix.c_str(), bench::median(f.rows_shown));
  std::printf("%srows_shown_tree_ms=%.0f\n", prefix.c_str(), bench::median(f.rows_shown_tree));
  std::printf("%ssearch_to_rows_ms=%.0f\n", prefix.c_str(), bench::median(f.search));
  std::printf("%sclear_to_rows_ms=%.0f\n", prefix.c_str(), bench::median(f.clear));
  std::printf("%swheel_frame_p50_ms=%.1f\n", prefix.c_str(), percentile(f.wheel, 0.50));
  std::printf("%swheel_frame_p95_ms=%.1f\n", prefix.c_str(), percentile(f.wheel, 0.95));
  std::printf("%swheel_frame_max_ms=%.1f\n", prefix.c_str(), percentile(f.wheel, 1.0));
  std::printf("%swheel_up_frame_p50_ms=%.1f\n", prefix.c_str(), percentile(f.wheel_up, 0.50));
  std::printf("%swheel_up_frame_p95_ms=%.1f\n", prefix.c_str(), percentile(f.wheel_up, 0.95));
  std::printf("%swheel_up_frame_max_ms=%.1f\n", prefix.c_str(), percentile(f.wheel_up, 1.0));
  std::printf("%srss_listed_mib=%.0f\n", prefix.c_str(), f.rss_listed);
  std::printf("%srss_after_cycles_mib=%.0f\n", prefix.c_str(), f.rss_after_cycles);
  std::printf("%speak_rss_mib=%.0f\n", prefix.c_str(), f.peak);
  std::fflush(stdout);
}

bool pump_burst() {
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
  const auto arrived = bench::Clock::now();
  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);  // as the shell's pump
  timer.setInterval(ui::shell::kPumpInterval);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    const auto start = bench::Clock::now();
    applied += pump.tick();
    working_ms += bench::ms_since(start);
    if (applied >= kBurst) QCoreApplication::quit();
  });
  timer.start();
  QCoreApplication::exec();
  std::printf("pump_events_per_s=%.0f\n", applied / (working_ms / 1000.0));
  std::printf("burst_drain_ms=%.0f\n", bench::ms_since(arrived));
  return applied >= kBurst && working_ms > 0;
}

}  // namespace

int main(int argc, char** argv) {
  // What this process and its children measure runs in the program with the allocator tuned so.
  (void)platform::tune_allocator();
  if (argc == 4 && std::string(argv[1]) == bench::kChildFlag) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("QT_QUICK_BACKEND", "software", 1);
    const std::string child = argv[2];
    if (child == "preview") return bench::run_as_child(argv[3], [] { return preview_bench::run(); });
    if (child == "treemap") return bench::run_as_child(argv[3], [] { return treemap_bench::run(); });
    if (child == "pump") return bench::run_as_child(argv[3], [] { return pump_burst(); });
    return 2;
  }

  bool query_only = false;
  std::filesystem::path program = LARKSPAN_PROGRAM;
  std::optional<std::filesystem::path> given_tree;
  std::optional<std::filesystem::path> given_work;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--list-query") {
      query_only = true;
    } else if (arg == "--program" && i + 1 < argc) {
      program = std::filesystem::absolute(argv[++i]);
    } else if (arg == "--tree" && i + 1 < argc) {
      given_tree = std::filesystem::canonical(argv[++i]);
    } else if (arg[0] != '-' && !given_work) {
      // An unknown option is not taken for a work folder, which would be made under that name.
      given_work = arg;
    } else {
      std::fprintf(stderr, "usage: ui_bench [--list-query] [--program PATH] [--tree PATH] [work folder]\n");
      return 2;
    }
  }
  const std::filesystem::path work = given_work ? *given_work
                                                : std::filesystem::temp_directory_path() / "larkspan-ui-bench";
  const std::filesystem::path data = work / "data";
  bench::prepare_world_index("ui_bench", data, std::nullopt);
  if (query_only) return list_query_bench::run(data / "index.db", 0) ? 0 : 1;
  const std::filesystem::path tree = given_tree ? *given_tree : bench::prepare_tree("ui_bench", work);
  const std::filesystem::path tree_pristine = work / "data-tree-pristine";
  const std::filesystem::path tree_data = work / "data-tree";
  bench::prepare_world_index("ui_bench", tree_pristine, tree);
  bench::copy_data("ui_bench", tree_pristine, tree_data);

  const Figures offscreen = measure(program, data, tree_data, "offscreen");
  print(offscreen, "");
  const char* display = std::getenv("DISPLAY");
  if (display != nullptr && *display != '\0') print(measure(program, data, tree_data, "xcb"), "xcb_");

  // Every figure this benchmark promises, or a failure.
  bool measured = bench::run_child(work, "pump", {"pump_events_per_s", "burst_drain_ms"});
  measured = list_query_bench::run(data / "index.db", bench::median(offscreen.search)) && measured;
  measured = bench::run_child(work, "preview", {"preview_256_ms", "preview_scroll_frame_ms"}) && measured;
  measured = bench::run_child(work, "treemap",
                              {"treemap_show_ms", "treemap_drill_ms", "treemap_up_ms", "treemap_frame_ms"}) &&
             measured;
  return measured ? 0 : 1;
}
