// Times a Copy and a Backup of a generated world (1 GiB in 20,000 files) through preview and
// execution as the program runs them, against `cp -a` + `sync` + `b3sum` of both trees.
// Prints key=value lines; the target is preview + execution within 1.5x the baseline. It needs 6 GiB
// free below the base folder (checked before anything is written and again before the copies) and
// removes its temporary tree on every way out: errors, exceptions and SIGINT, SIGTERM or SIGHUP.

#include <signal.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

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

constexpr int kFiles = 20000;
constexpr uint64_t kBytes = 1ull << 30;

int64_t ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// Set by SIGINT, SIGTERM or SIGHUP: the generation stops and the running operation is cancelled, so
// that the temporary tree is removed before the program ends.
std::atomic<bool> interrupted{false};

int run_shell(const std::string& command) {
  const int status = std::system(command.c_str());
  // While system() waits, this process ignores SIGINT; a Ctrl-C then only ends the child.
  if (status != -1 && WIFSIGNALED(status) && (WTERMSIG(status) == SIGINT || WTERMSIG(status) == SIGQUIT)) {
    interrupted.store(true);
  }
  return status;
}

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

struct Timing {
  int64_t preview_ms = 0;
  int64_t execute_ms = 0;
  bool ok = false;
};

Timing run_operation(const operations::OperationContext& context, const records::Item& item, records::Action action,
                     const fs::path& target_parent) {
  std::atomic<bool>& cancel = interrupted;
  Timing t;
  auto start = std::chrono::steady_clock::now();
  auto plan = operations::build_plan(context, {item}, action, target_parent, "", operations::ConflictPolicy::AddNumber,
                                     operations::VersionScope::JsonAndJar, cancel);
  t.preview_ms = ms_since(start);
  if (!plan) {
    std::fprintf(stderr, "preview failed: %s\n", plan.error().chain().c_str());
    return t;
  }
  int events = 0;
  operations::EventSender sender = [&](operations::OperationEvent) { ++events; };
  operations::RunServices services = operations::default_run_services();
  start = std::chrono::steady_clock::now();
  auto result = operations::run_plan(context, *plan, cancel, sender, services);
  t.execute_ms = ms_since(start);
  if (const auto* failed = std::get_if<operations::RunFailed>(&result)) {
    std::fprintf(stderr, "run failed: %s\n", failed->message.c_str());
  } else {
    const auto& report = std::get<operations::RunFinished>(result).report;
    t.ok = report.finished;
    if (!t.ok && !report.outcomes.empty()) std::fprintf(stderr, "unit failed: %s\n", report.outcomes.back().message.c_str());
  }
  std::printf("%s_progress_events=%d\n", action == records::Action::Copy ? "copy" : "backup", events);
  return t;
}

int bench(const fs::path& base) {
  // The run writes the world, two copies and the baseline's copy: about 4 GiB; 6 GiB leave room.
  constexpr uint64_t kNeeded = 6 * kBytes;
  if (free_bytes(base) < kNeeded) {
    std::fprintf(stderr, "not enough free space below %s (6 GiB needed)\n", base.c_str());
    return 2;
  }
  std::string pattern = (base / "larkspan-opbench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path dir = pattern;
  const TreeRemover remover(dir);
  const fs::path game = dir / "game";
  const fs::path world = game / "saves" / "World";
  for (const char* c : {"saves", "mods", "resourcepacks", "shaderpacks"}) {
    if (!make_dirs(game / c)) return 1;
  }
  if (!make_dirs(dir / "other" / "saves") || !make_dirs(dir / "backups") || !make_dirs(dir / "data")) return 1;

  // 100 folders of 200 files; sizes in pairs around the mean (one below, one as much above), the
  // remainder on the last file, so that the total is exactly 1 GiB.
  std::mt19937_64 random(7);
  std::vector<char> block(1 << 20);
  for (char& c : block) c = static_cast<char>(random());
  const uint64_t mean = kBytes / kFiles;
  for (int i = 0; i < kFiles; ++i) {
    if (interrupted.load()) return 3;
    const fs::path folder = world / "region" / ("d" + std::to_string(i / 200));
    if (i % 200 == 0 && !make_dirs(folder)) return 1;
    const uint64_t delta = static_cast<uint64_t>((i / 2) % 1000) * 20;
    uint64_t size = i % 2 == 0 ? mean - delta : mean + delta;
    if (i + 1 == kFiles) size += kBytes - mean * kFiles;
    const uint64_t offset = random() % (block.size() - size % block.size());
    if (!write_file(folder / ("f" + std::to_string(i)), block, offset, size)) return 1;
  }
  run_shell("sync");
  // Stop before the copies when something else filled the disk meanwhile (the world is written).
  if (free_bytes(dir) < kNeeded - kBytes) {
    std::fprintf(stderr, "free space below %s fell under 5 GiB; stopped\n", dir.c_str());
    return 2;
  }

  records::Settings settings;
  settings.sources.push_back(records::Source{game, records::SourceKind::Custom, std::nullopt});
  settings.sources.push_back(records::Source{dir / "other", records::SourceKind::Custom, std::nullopt});
  auto context = operations::load_context(settings, {}, dir / "data", std::nullopt);
  if (!context) {
    std::fprintf(stderr, "context: %s\n", context.error().chain().c_str());
    return 1;
  }
  records::Item item;
  item.kind = records::ItemKind::World;
  item.id = "world:" + world.string();
  item.path = world;
  item.game_dir = game;

  const Timing copy = run_operation(*context, item, records::Action::Copy, dir / "other" / "saves");
  if (interrupted.load()) return 3;
  const Timing backup = run_operation(*context, item, records::Action::Backup, dir / "backups");
  if (interrupted.load()) return 3;

  auto start = std::chrono::steady_clock::now();
  const fs::path baseline = dir / "baseline";
  int rc = run_shell("cp -a " + quoted(world) + " " + quoted(baseline) + " && sync");
  rc |= run_shell("find " + quoted(world) + " " + quoted(baseline) + " -type f -print0 | xargs -0 b3sum > /dev/null");
  const int64_t baseline_ms = ms_since(start);
  if (interrupted.load()) return 3;

  std::printf("files=%d bytes=%llu\n", kFiles, static_cast<unsigned long long>(kBytes));
  std::printf("copy_ok=%d copy_preview_ms=%lld copy_execute_ms=%lld\n", copy.ok, static_cast<long long>(copy.preview_ms),
              static_cast<long long>(copy.execute_ms));
  std::printf("backup_ok=%d backup_preview_ms=%lld backup_execute_ms=%lld\n", backup.ok,
              static_cast<long long>(backup.preview_ms), static_cast<long long>(backup.execute_ms));
  std::printf("preview_ms=%lld execute_ms=%lld\n", static_cast<long long>(copy.preview_ms + backup.preview_ms),
              static_cast<long long>(copy.execute_ms + backup.execute_ms));
  std::printf("baseline_ms=%lld baseline_ok=%d\n", static_cast<long long>(baseline_ms), rc == 0);
  std::printf("copy_ratio=%.2f backup_ratio=%.2f\n",
              static_cast<double>(copy.preview_ms + copy.execute_ms) / static_cast<double>(baseline_ms),
              static_cast<double>(backup.preview_ms + backup.execute_ms) / static_cast<double>(baseline_ms));
  return copy.ok && backup.ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // The allocator is set up as the program sets it up at start.
  (void)larkspan::platform::tune_allocator();
  catch_signals();
  std::error_code ec;
  const fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path(ec);
  if (base.empty()) return 1;
  // The tree is removed while the exception unwinds through bench(); nothing escapes main().
  try {
    return bench(base);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "benchmark failed: %s\n", e.what());
    return 1;
  }
}
