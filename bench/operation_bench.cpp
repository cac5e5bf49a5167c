// Times a Copy and a Backup of a generated world (1 GiB in 20,000 files) through preview and
// execution as the program runs them, against `cp -a` + `sync` + `b3sum` of both trees.
// Prints key=value lines; the target is preview + execution within 1.5x the baseline.

#include <sys/statvfs.h>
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

int run_shell(const std::string& command) { return std::system(command.c_str()); }

struct Timing {
  int64_t preview_ms = 0;
  int64_t execute_ms = 0;
  bool ok = false;
};

Timing run_operation(const operations::OperationContext& context, const records::Item& item, records::Action action,
                     const fs::path& target_parent) {
  std::atomic<bool> cancel{false};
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

}  // namespace

int main(int argc, char** argv) {
  fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
  // The run writes the world, two copies and the baseline's copy: about 4 GiB.
  struct statvfs space {};
  if (::statvfs(base.c_str(), &space) != 0 ||
      static_cast<uint64_t>(space.f_bavail) * space.f_frsize < 6 * kBytes) {
    std::fprintf(stderr, "not enough free space below %s (6 GiB needed)\n", base.c_str());
    return 2;
  }
  std::string pattern = (base / "larkspan-opbench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path dir = pattern;
  const fs::path game = dir / "game";
  const fs::path world = game / "saves" / "World";
  for (const char* c : {"saves", "mods", "resourcepacks", "shaderpacks"}) fs::create_directories(game / c);
  fs::create_directories(dir / "other" / "saves");
  fs::create_directories(dir / "backups");
  fs::create_directories(dir / "data");

  // 100 folders of 200 files; sizes in pairs around the mean (one below, one as much above), the
  // remainder on the last file, so that the total is exactly 1 GiB.
  std::mt19937_64 random(7);
  std::vector<char> block(1 << 20);
  for (char& c : block) c = static_cast<char>(random());
  const uint64_t mean = kBytes / kFiles;
  uint64_t written = 0;
  for (int i = 0; i < kFiles; ++i) {
    const fs::path folder = world / "region" / ("d" + std::to_string(i / 200));
    if (i % 200 == 0) fs::create_directories(folder);
    const uint64_t delta = static_cast<uint64_t>((i / 2) % 1000) * 20;
    uint64_t size = i % 2 == 0 ? mean - delta : mean + delta;
    if (i + 1 == kFiles) size += kBytes - mean * kFiles;
    std::ofstream out(folder / ("f" + std::to_string(i)), std::ios::binary);
    const uint64_t offset = random() % (block.size() - size % block.size());
    for (uint64_t left = size; left > 0;) {
      const uint64_t n = std::min<uint64_t>(left, block.size() - offset);
      out.write(block.data() + offset, static_cast<std::streamsize>(n));
      left -= n;
    }
    written += size;
  }
  run_shell("sync");

  records::Settings settings;
  settings.sources.push_back(records::Source{game, records::SourceKind::Custom, std::nullopt});
  settings.sources.push_back(records::Source{dir / "other", records::SourceKind::Custom, std::nullopt});
  auto context = operations::load_context(settings, {}, dir / "data", std::nullopt);
  if (!context) return 1;
  records::Item item;
  item.kind = records::ItemKind::World;
  item.id = "world:" + world.string();
  item.path = world;
  item.game_dir = game;

  const Timing copy = run_operation(*context, item, records::Action::Copy, dir / "other" / "saves");
  const Timing backup = run_operation(*context, item, records::Action::Backup, dir / "backups");

  auto start = std::chrono::steady_clock::now();
  const fs::path baseline = dir / "baseline";
  int rc = run_shell("cp -a " + quoted(world) + " " + quoted(baseline) + " && sync");
  rc |= run_shell("find " + quoted(world) + " " + quoted(baseline) + " -type f -print0 | xargs -0 b3sum > /dev/null");
  const int64_t baseline_ms = ms_since(start);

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
  std::error_code ec;
  fs::remove_all(dir, ec);
  return copy.ok && backup.ok ? 0 : 1;
}
