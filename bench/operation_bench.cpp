// operation_bench [--files N] [BASE]: a Copy and a Backup of a generated world (1 GiB in 20,000 files,
// or in N files with --files), each run
// as the program runs it (the preview, then the execution) in a fresh process, against a baseline
// that does the same work with standard tools: `cp -a` of the world, `sync` of each copied file (it
// flushes its own files only, as the program does, and not the whole system's), and `b3sum` of both
// trees, reading them as the program does (mapping 20,000 files costs more than reading them on
// some virtual machines). Each operation is paired with the baseline, alternating: one warm-up pair,
// then five counted pairs; the outputs of the run before are removed before each run, outside the
// timing. Prints the medians as key=value lines; the target is each operation within 1.5x the
// baseline. With one flush per file, a slow disk makes each run take tens of seconds.
//
// It needs 6 GiB free below the base folder (checked before anything is written and again before
// the runs) and removes its temporary tree on every way out: errors, exceptions and SIGINT, SIGTERM
// or SIGHUP.
//
// operation_bench --child copy|backup WORLD GAME OTHER TARGET DATA ANSWER: one operation of WORLD
// (in the game folder GAME, with the second source OTHER) into the folder TARGET, with the program's
// data folder DATA; writes its own preview and execution times into ANSWER.

#include <signal.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_timing.hpp"
#include "operations/context.hpp"
#include "operations/plan_builder.hpp"
#include "operations/run.hpp"
#include "operations/services.hpp"
#include "platform/allocator_tuning.hpp"
#include "records/item.hpp"
#include "records/settings.hpp"

namespace fs = std::filesystem;
using namespace larkspan;

namespace {

constexpr int kDefaultFiles = 20000;
constexpr uint64_t kBytes = 1ull << 30;
constexpr int kPairs = 5;

double ms_since(bench::Clock::time_point start) { return bench::ms_since(start); }

// Set by SIGINT, SIGTERM or SIGHUP: the generation and the runs stop, and the running operation is
// cancelled, so that the temporary tree is removed before the program ends.
std::atomic<bool> interrupted{false};

extern "C" void on_signal(int) { interrupted.store(true); }

void catch_signals() {
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

uint64_t free_bytes(const fs::path& path) {
  struct statvfs space {};
  if (::statvfs(path.c_str(), &space) != 0) return 0;
  return static_cast<uint64_t>(space.f_bavail) * space.f_frsize;
}

// Removes the benchmark's temporary tree however the program leaves main().
class TreeRemover {
 public:
  explicit TreeRemover(fs::path dir) : dir_(std::move(dir)) {}
  ~TreeRemover() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
    if (ec) std::fprintf(stderr, "could not remove %s: %s\n", dir_.c_str(), ec.message().c_str());
  }
  TreeRemover(const TreeRemover&) = delete;
  TreeRemover& operator=(const TreeRemover&) = delete;

 private:
  fs::path dir_;
};

bool make_dirs(const fs::path& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) std::fprintf(stderr, "cannot create %s: %s\n", path.c_str(), ec.message().c_str());
  return !ec;
}

// Empties a folder, keeping the folder itself.
bool empty_dir(const fs::path& path) {
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(path, ec)) {
    fs::remove_all(entry.path(), ec);
    if (ec) break;
  }
  if (ec) std::fprintf(stderr, "cannot empty %s: %s\n", path.c_str(), ec.message().c_str());
  return !ec;
}

// Writes `size` bytes of `block` from `offset` on (repeating that part when needed).
bool write_file(const fs::path& path, const std::vector<char>& block, uint64_t offset, uint64_t size) {
  std::ofstream out(path, std::ios::binary);
  for (uint64_t left = size; left > 0 && out;) {
    const uint64_t n = std::min<uint64_t>(left, block.size() - offset);
    out.write(block.data() + offset, static_cast<std::streamsize>(n));
    left -= n;
  }
  out.close();
  if (!out) std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return static_cast<bool>(out);
}

// Folders of 200 files; sizes in pairs around the mean (one below, one as much above, the spread
// scaled to the mean), the remainder on the last file, so that the total is exactly 1 GiB.
bool write_world(const fs::path& world, int files) {
  std::mt19937_64 random(7);
  std::vector<char> block(1 << 20);
  for (char& c : block) c = static_cast<char>(random());
  const uint64_t mean = kBytes / static_cast<uint64_t>(files);
  // At most a third of the mean below or above it (20 bytes a step for 20,000 files).
  const uint64_t step = std::max<uint64_t>(1, mean / 1000 * 20 / 53);
  for (int i = 0; i < files; ++i) {
    if (interrupted.load()) return false;
    char folder_name[16];
    char file_name[16];
    std::snprintf(folder_name, sizeof folder_name, "d%d", i / 200);
    std::snprintf(file_name, sizeof file_name, "f%d", i);
    const fs::path folder = world / "region" / folder_name;
    if (i % 200 == 0 && !make_dirs(folder)) return false;
    const uint64_t delta = static_cast<uint64_t>((i / 2) % 1000) * step;
    uint64_t size = i % 2 == 0 ? mean - delta : mean + delta;
    if (i + 1 == files) size += kBytes - mean * static_cast<uint64_t>(files);
    const uint64_t offset = random() % (block.size() - size % block.size());
    if (!write_file(folder / file_name, block, offset, size)) return false;
  }
  return true;
}

// ---- the child: one operation as the program runs it ----

struct ChildArgs {
  records::Action action = records::Action::Copy;
  fs::path world, game, other, target, data, answer;
};

int child_operation(const ChildArgs& args) {
  catch_signals();
  records::Settings settings;
  settings.sources.push_back(records::Source{args.game, records::SourceKind::Custom, std::nullopt});
  settings.sources.push_back(records::Source{args.other, records::SourceKind::Custom, std::nullopt});
  auto context = operations::load_context(settings, {}, args.data, std::nullopt);
  if (!context) {
    std::fprintf(stderr, "context: %s\n", context.error().chain().c_str());
    return 1;
  }
  records::Item item;
  item.kind = records::ItemKind::World;
  item.id = "world:" + args.world.string();
  item.path = args.world;
  item.game_dir = args.game;

  // The preview and the execution run on threads of their own, one after the other, as in the program.
  std::atomic<bool>& cancel = interrupted;
  std::optional<Result<records::Plan>> plan;
  const bench::Clock::time_point preview_start = bench::Clock::now();
  std::thread([&] {
    plan = operations::build_plan(*context, {item}, args.action, args.target, "", operations::ConflictPolicy::AddNumber,
                                  operations::VersionScope::JsonAndJar, cancel);
  }).join();
  const double preview_ms = ms_since(preview_start);
  if (!*plan) {
    std::fprintf(stderr, "preview failed: %s\n", plan->error().chain().c_str());
    return 1;
  }
  int events = 0;
  operations::EventSender sender = [&events](operations::OperationEvent) { ++events; };
  std::optional<operations::RunResult> result;
  const operations::RunServices services = operations::default_run_services();
  const bench::Clock::time_point execute_start = bench::Clock::now();
  std::thread([&] { result = operations::run_plan(*context, **plan, cancel, sender, services); }).join();
  const double execute_ms = ms_since(execute_start);
  if (const auto* failed = std::get_if<operations::RunFailed>(&*result)) {
    std::fprintf(stderr, "run failed: %s\n", failed->message.c_str());
    return 1;
  }
  const auto& report = std::get<operations::RunFinished>(*result).report;
  if (!report.finished) {
    if (!report.outcomes.empty()) std::fprintf(stderr, "unit failed: %s\n", report.outcomes.back().message.c_str());
    return 1;
  }
  std::ofstream(args.answer) << "preview_ms=" << preview_ms << "\nexecute_ms=" << execute_ms
                             << "\nprogress_events=" << events << "\n";
  return 0;
}

std::optional<ChildArgs> child_args(int argc, char** argv) {
  if (argc != 9) return std::nullopt;
  ChildArgs args;
  const std::string action = argv[2];
  if (action == "copy") {
    args.action = records::Action::Copy;
  } else if (action == "backup") {
    args.action = records::Action::Backup;
  } else {
    return std::nullopt;
  }
  args.world = argv[3];
  args.game = argv[4];
  args.other = argv[5];
  args.target = argv[6];
  args.data = argv[7];
  args.answer = argv[8];
  return args;
}

// ---- the parent: the tree, the pairs and the figures ----

// The key=value lines of an answer file as numbers.
std::map<std::string, double> read_answer(const fs::path& answer) {
  std::map<std::string, double> values;
  std::ifstream in(answer);
  for (std::string line; std::getline(in, line);) {
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos) values[line.substr(0, equals)] = std::atof(line.c_str() + equals + 1);
  }
  return values;
}

struct Layout {
  fs::path dir, game, world, other, copies, backups, baseline, data;
};

// Pairs of the baseline and one operation; prints their medians under the operation's name.
bool measure(const Layout& at, const char* name, const fs::path& target) {
  const std::string world = at.world.string();
  const std::string copy = at.baseline.string();
  const std::vector<std::string> baseline = {
      "/bin/sh",
      "-c",
      "cp -a \"$1\" \"$2\" && find \"$2\" -type f -exec sync -- {} + && "
      "find \"$1\" \"$2\" -type f -print0 | xargs -0 b3sum --no-mmap > /dev/null",
      "baseline",
      world,
      copy};
  const fs::path answer = at.dir / (std::string("answer-") + name);
  const std::vector<std::string> ours = {
      bench::self_executable(), "--child",        name,           world, at.game.string(), at.other.string(),
      target.string(),          at.data.string(), answer.string()};
  std::vector<std::map<std::string, double>> answers;
  // Before every run the outputs of the run before are gone, so that each starts from the same tree;
  // the answer of an operation run is kept first.
  const auto setup = [&] {
    std::error_code ec;
    if (fs::exists(answer, ec)) answers.push_back(read_answer(answer));
    fs::remove(answer, ec);
    fs::remove_all(at.baseline, ec);
    return !interrupted.load() && !ec && empty_dir(target);
  };
  const std::optional<bench::ProcessPairs> runs = bench::run_pairs(baseline, ours, kPairs, setup);
  if (!runs) {
    std::fprintf(stderr, "the baseline or the %s failed\n", name);
    return false;
  }
  answers.push_back(read_answer(answer));
  if (!answers.empty()) answers.erase(answers.begin());  // the warm-up
  std::vector<double> preview, execute;
  double events = 0;
  for (const auto& values : answers) {
    if (values.count("preview_ms") == 0 || values.count("execute_ms") == 0 || values.count("progress_events") == 0) {
      std::fprintf(stderr, "a run of the %s left no figures\n", name);
      return false;
    }
    preview.push_back(values.at("preview_ms"));
    execute.push_back(values.at("execute_ms"));
    events = values.at("progress_events");
  }
  if (answers.size() != static_cast<std::size_t>(kPairs)) {
    std::fprintf(stderr, "%zu of %d runs of the %s left figures\n", answers.size(), kPairs, name);
    return false;
  }
  std::printf("%s_ms=%.1f %s_cpu_ms=%.1f baseline_ms=%.1f baseline_cpu_ms=%.1f\n", name, runs->ours_wall_ms(), name,
              runs->ours_cpu_ms(), runs->baseline_wall_ms(), runs->baseline_cpu_ms());
  std::printf("%s_preview_ms=%.1f %s_execute_ms=%.1f %s_progress_events=%.0f %s_peak_rss_kib=%ld\n", name,
              bench::median(preview), name, bench::median(execute), name, events, name, runs->ours_peak_rss_kib());
  std::printf("%s_ratio=%.2f %s_cpu_ratio=%.2f\n", name, runs->ours_wall_ms() / runs->baseline_wall_ms(), name,
              runs->ours_cpu_ms() / runs->baseline_cpu_ms());
  return true;
}

int bench_main(const fs::path& base, int files) {
  // The world, the copy, the backup and the baseline's copy: about 4 GiB; 6 GiB leave room.
  constexpr uint64_t kNeeded = 6 * kBytes;
  if (free_bytes(base) < kNeeded) {
    std::fprintf(stderr, "not enough free space below %s (6 GiB needed)\n", base.c_str());
    return 2;
  }
  std::string pattern = (base / "larkspan-opbench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  Layout at;
  at.dir = pattern;
  const TreeRemover remover(at.dir);
  at.game = at.dir / "game";
  at.world = at.game / "saves" / "World";
  at.other = at.dir / "other";
  at.copies = at.other / "saves";
  at.backups = at.dir / "backups";
  at.baseline = at.dir / "baseline";
  at.data = at.dir / "data";
  for (const char* c : {"saves", "mods", "resourcepacks", "shaderpacks"}) {
    if (!make_dirs(at.game / c)) return 1;
  }
  if (!make_dirs(at.copies) || !make_dirs(at.backups) || !make_dirs(at.data)) return 1;
  if (!write_world(at.world, files)) return interrupted.load() ? 3 : 1;
  // The world reaches the disk before the runs, so that none of them pays for its writing.
  if (!bench::run_process({"sync", "-f", at.world.string()})) return 1;
  // Stop before the runs when something else filled the disk meanwhile (the world is written).
  if (free_bytes(at.dir) < kNeeded - kBytes) {
    std::fprintf(stderr, "free space below %s fell under 5 GiB; stopped\n", at.dir.c_str());
    return 2;
  }

  std::printf("files=%d bytes=%llu pairs=%d\n", files, static_cast<unsigned long long>(kBytes), kPairs);
  std::fflush(stdout);
  const bool copied = measure(at, "copy", at.copies);
  std::fflush(stdout);
  if (interrupted.load()) return 3;
  const bool backed_up = copied && measure(at, "backup", at.backups);
  if (interrupted.load()) return 3;
  return copied && backed_up ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // The allocator is set up as the program sets it up at start.
  (void)larkspan::platform::tune_allocator();
  if (argc > 1 && std::string(argv[1]) == "--child") {
    const std::optional<ChildArgs> args = child_args(argc, argv);
    if (!args) {
      std::fprintf(stderr, "usage: operation_bench --child copy|backup WORLD GAME OTHER TARGET DATA ANSWER\n");
      return 2;
    }
    return child_operation(*args);
  }
  catch_signals();
  int files = kDefaultFiles;
  int next = 1;
  if (argc > 2 && std::string(argv[1]) == "--files") {
    files = std::atoi(argv[2]);
    next = 3;
  }
  if (files < 1 || files > 100000 || argc > next + 1) {
    std::fprintf(stderr, "usage: operation_bench [--files N (1 to 100000)] [BASE]\n");
    return 2;
  }
  std::error_code ec;
  const fs::path base = argc > next ? fs::path(argv[next]) : fs::temp_directory_path(ec);
  if (base.empty()) return 1;
  // The tree is removed while the exception unwinds through bench_main(); nothing escapes main().
  try {
    return bench_main(base, files);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "benchmark failed: %s\n", e.what());
    return 1;
  }
}
