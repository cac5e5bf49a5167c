// The program's memory over a long session while game folders change: the real program (the larkspan
// binary the build makes) as a child process under QT_QPA_PLATFORM=offscreen, on a data folder whose
// index holds 100,000 worlds of a folder that is not on this machine, with the game folder of
// make_tree.py (100,000 files) registered beside it and on disk. Each run starts from the same index.
//   1. start; wait for the start-up refresh (which indexes the game folder) to end and the window to rest
//      rss_after_first_refresh_mib=   resident memory then
//   2. kChanges times: a world's level file written again and a mod archive touched, as a game does;
//      the watcher's incremental refresh runs; the next change comes kChangeInterval after the last,
//      or when that refresh has ended if it ran longer
//   3. kRefreshes presses of F5, each once the refresh before it has ended and the window rests
//      rss_after_changes_mib=          resident memory after the changes, before the first F5
//      rss_after_soak_mib=             resident memory after all of that, the window at rest
//      peak_rss_mib=                   the program's peak resident memory (VmHWM)
//      soak_growth_pct=                rss_after_soak over rss_after_first_refresh, in percent above 100
//      change_refresh_ms=, f5_refresh_ms=   medians of a refresh's wall time as the window shows it busy
// Run: build/release/bench/soak_bench [--program PATH] [--tree PATH] [work folder]. The tree is made
// once in the work folder (or given); --program starts another build of the program (a baseline).

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "bench_timing.hpp"
#include "program_session.hpp"
#include "world_index.hpp"

namespace {

using namespace larkspan;
using namespace std::chrono_literals;
using program_session::Frame;
using program_session::Session;

constexpr const char* kBench = "soak_bench";
constexpr int kChanges = 12;
constexpr int kRefreshes = 20;
constexpr auto kChangeInterval = 8s;
constexpr int kKeyF5 = 0x01000034;

[[noreturn]] void fail(const std::string& what) { bench::fail_with(kBench, what); }

// Waits for the window to show a refresh running and then ended, and to rest after it; the wall time
// from the first busy frame to the first frame that is not busy, or a negative value when no refresh
// ran within `start_limit`.
double wait_for_refresh(Session& program, std::chrono::milliseconds start_limit) {
  const auto began = program.frame_where([](const Frame& f) { return f.busy; }, start_limit);
  if (!began) return -1;
  const auto ended = program.frame_where([](const Frame& f) { return !f.busy; }, 600s);
  if (!ended) fail("a refresh did not end within 10 minutes");
  if (!program.settle(1000ms, 120s)) fail("the window did not come to rest after a refresh");
  return program_session::ms_between(began->at, ended->at);
}

// Writes a world's level file again (same bytes, a new time) and touches a mod archive.
void change_tree(const std::filesystem::path& tree, int n) {
  char world[32];
  std::snprintf(world, sizeof world, "World %03d", n);
  const std::filesystem::path level = tree / "saves" / world / "level.dat";
  std::string bytes;
  {
    std::ifstream in(level, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (bytes.empty()) fail("cannot read " + level.string());
  std::ofstream(level, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  char mod[32];
  std::snprintf(mod, sizeof mod, "mod-%04d.jar", n);
  std::error_code error;
  std::filesystem::last_write_time(tree / "mods" / mod, std::filesystem::file_time_type::clock::now(), error);
  if (error) fail("cannot touch " + (tree / "mods" / mod).string() + ": " + error.message());
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path program = LARKSPAN_PROGRAM;
  std::optional<std::filesystem::path> given_tree;
  std::optional<std::filesystem::path> work;
  const std::vector<std::string> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--program" && i + 1 < args.size()) {
      program = std::filesystem::absolute(args[++i]);
    } else if (args[i] == "--tree" && i + 1 < args.size()) {
      given_tree = std::filesystem::canonical(args[++i]);
    } else if (args[i].rfind("-", 0) != 0 && !work) {
      work = args[i];
    } else {
      std::fprintf(stderr, "usage: soak_bench [--program PATH] [--tree PATH] [work folder]\n");
      return 2;
    }
  }
  if (!work) work = std::filesystem::temp_directory_path() / "larkspan-soak-bench";
  const std::filesystem::path tree = given_tree ? *given_tree : bench::prepare_tree(kBench, *work);
  const std::filesystem::path pristine = *work / "data-pristine";
  const std::filesystem::path data = *work / "data";
  bench::prepare_world_index(kBench, pristine, tree);
  bench::copy_data(kBench, pristine, data);

  Session session(program, data, "offscreen");
  if (!session.ok()) fail("the program did not start");
  if (!session.frame_where([](const Frame& f) { return f.rows > 0; }, 120s)) fail("no rows were shown");
  if (wait_for_refresh(session, 60s) < 0) fail("the start-up refresh did not run");
  const double rss_first = session.memory_mib("VmRSS");

  std::vector<double> change_ms;
  for (int n = 0; n < kChanges; ++n) {
    const auto changed_at = program_session::Clock::now();
    change_tree(tree, n);
    const double took = wait_for_refresh(session, 30s);
    if (took < 0) fail("a change in the game folder did not start a refresh");
    change_ms.push_back(took);
    const auto next = changed_at + kChangeInterval;
    if (program_session::Clock::now() < next)
      session.settle(std::chrono::duration_cast<std::chrono::milliseconds>(next - program_session::Clock::now()), 60s);
  }
  const double rss_changes = session.memory_mib("VmRSS");
  std::vector<double> f5_ms;
  for (int n = 0; n < kRefreshes; ++n) {
    session.key(kKeyF5, 0, "");
    const double took = wait_for_refresh(session, 30s);
    if (took < 0) fail("F5 did not start a refresh");
    f5_ms.push_back(took);
  }
  session.settle(2000ms, 60s);
  const double rss_soak = session.memory_mib("VmRSS");
  const double peak = session.memory_mib("VmHWM");
  if (!session.close(120s)) fail("the program did not end");

  for (double mib : {rss_first, rss_changes, rss_soak, peak}) {
    if (mib <= 0) fail("the program's memory could not be read");
  }
  std::printf("changes=%d refreshes=%d\n", kChanges, kRefreshes);
  std::printf("rss_after_first_refresh_mib=%.0f\n", rss_first);
  std::printf("rss_after_changes_mib=%.0f\n", rss_changes);
  std::printf("rss_after_soak_mib=%.0f\n", rss_soak);
  std::printf("peak_rss_mib=%.0f\n", peak);
  std::printf("soak_growth_pct=%.1f\n", (rss_soak / rss_first - 1.0) * 100.0);
  std::printf("change_refresh_ms=%.0f\n", bench::median(change_ms));
  std::printf("f5_refresh_ms=%.0f\n", bench::median(f5_ms));
  return 0;
}
