// refresh_bench [--data DIR] [--touch] PATH...: full refreshes of the given sources through the
// program's refresh, each on a fresh index, taken alternately with `du -sb` over the same paths; with
// --touch also incremental refreshes after a change to one world and one mod, each on an index that
// holds the full refresh. Prints the medians of the counted runs as key=value lines.

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "bench_timing.hpp"
#include "index/index.hpp"
#include "index/item_query.hpp"
#include "platform/allocator_tuning.hpp"
#include "platform/resource_limits.hpp"
#include "records/settings.hpp"
#include "scanner/refresh_index.hpp"

using namespace larkspan;

namespace {

constexpr int kPairs = 5;

struct Counts {
  long long issues = 0;
  std::string status;
};

Result<bool> run(scanner::RefreshJob& job, Counts& counts) {
  job.events = [&counts](scanner::RefreshEvent event) {
    if (std::holds_alternative<scanner::IssueEvent>(event)) ++counts.issues;
    if (auto* status = std::get_if<scanner::StatusEvent>(&event)) counts.status = status->text;
    return true;
  };
  return scanner::refresh_index(job);
}

// Removes the index file with its write-ahead log and shared-memory file.
bool remove_index(const std::filesystem::path& index_path) {
  std::error_code error;
  for (const char* suffix : {"", "-wal", "-shm"}) {
    std::filesystem::remove(index_path.native() + suffix, error);
    if (error) return false;
  }
  return true;
}

bool refresh_ok(scanner::RefreshJob& job, Counts& counts) {
  counts = Counts{};
  Result<bool> outcome = run(job, counts);
  if (!outcome) std::cerr << "refresh failed: " << outcome.error().chain() << "\n";
  return outcome.ok();
}

// Sets the modification time of one world's level file and of one mod archive to now, and returns
// those paths as the watcher would report them.
std::vector<std::filesystem::path> touch_world_and_mod(const std::vector<records::Item>& items) {
  std::vector<std::filesystem::path> changed;
  for (const auto& item : items) {
    if (item.kind == records::ItemKind::World) {
      const auto level = item.path / "level.dat";
      std::ofstream(level, std::ios::app) << "";
      std::filesystem::last_write_time(level, std::filesystem::file_time_type::clock::now());
      changed.push_back(level);
      break;
    }
  }
  for (const auto& item : items) {
    if (item.kind == records::ItemKind::Mod && item.path.extension() == ".jar") {
      std::filesystem::last_write_time(item.path, std::filesystem::file_time_type::clock::now());
      changed.push_back(item.path);
      break;
    }
  }
  return changed;
}

}  // namespace

int main(int argc, char** argv) {
  // The allocator is set up as the program sets it up at start.
  (void)larkspan::platform::tune_allocator();
  std::filesystem::path data;
  bool touch = false;
  std::vector<std::filesystem::path> roots;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--data" && i + 1 < argc) {
      data = argv[++i];
    } else if (arg == "--touch") {
      touch = true;
    } else if (arg.rfind("--", 0) == 0) {
      roots.clear();
      break;
    } else {
      roots.push_back(std::filesystem::absolute(arg));
    }
  }
  if (roots.empty()) {
    std::cerr << "usage: refresh_bench [--data DIR] [--touch] PATH...\n";
    return 2;
  }
  (void)platform::raise_open_file_limit();
  bool own_data = data.empty();
  if (own_data) data = std::filesystem::temp_directory_path() / ("larkspan-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(data);

  scanner::RefreshJob job;
  job.index_path = data / "index.db";
  for (const auto& root : roots) {
    records::Source source;
    std::error_code error;
    source.path = std::filesystem::canonical(root, error);
    if (error) {
      std::cerr << "refresh_bench: " << root.string() << ": " << error.message() << "\n";
      return 2;
    }
    const bool is_root = std::filesystem::exists(root / "versions") || std::filesystem::exists(root / "launcher_profiles.json");
    source.kind = is_root ? records::SourceKind::Root : records::SourceKind::Custom;
    job.settings.sources.push_back(source);
  }
  std::vector<std::string> du = {"du", "-sb"};
  for (const auto& root : roots) du.push_back(root.string());

  Counts counts;
  const auto full = bench::alternate_runs(
      du, kPairs, [&] { return remove_index(job.index_path); }, [&] { return refresh_ok(job, counts); });
  if (!full) {
    std::cerr << "refresh_bench: du -sb or the full refresh failed\n";
    return 1;
  }
  Result<std::vector<records::Item>> items = Error("index not read");
  {
    Result<index::Index> index = index::open(job.index_path);
    items = index ? index::query_items(*index, index::ItemQuery{}) : Result<std::vector<records::Item>>(index.error());
  }
  if (!items) {
    std::cerr << "refresh_bench: reading the index failed: " << items.error().chain() << "\n";
    return 1;
  }
  std::printf("items=%zu issues=%lld\n", items->size(), counts.issues);
  bench::print_paired(*full, "elapsed", "du");

  if (touch) {
    const std::filesystem::path after_full = data / "index-full.db";
    std::filesystem::copy_file(job.index_path, after_full, std::filesystem::copy_options::overwrite_existing);
    scanner::RefreshJob incremental;
    incremental.index_path = job.index_path;
    incremental.settings = job.settings;
    incremental.known_items = *items;
    const auto setup = [&] {
      std::error_code error;
      if (!remove_index(job.index_path)) return false;
      std::filesystem::copy_file(after_full, job.index_path, error);
      incremental.changed = touch_world_and_mod(*items);
      return !error && incremental.changed->size() == 2;
    };
    Counts again;
    const auto runs = bench::alternate_runs(du, kPairs, setup, [&] { return refresh_ok(incremental, again); });
    if (!runs) {
      std::cerr << "refresh_bench: du -sb or the incremental refresh failed\n";
      return 1;
    }
    const bench::RunTime incremental_median = bench::median_run(runs->ours);
    const bench::RunTime full_median = bench::median_run(full->ours);
    std::printf("incremental_ms=%.1f incremental_cpu_ms=%.1f\n", incremental_median.wall_ms, incremental_median.cpu_ms);
    std::printf("incremental_ratio=%.2f incremental_cpu_ratio=%.2f\n", incremental_median.wall_ms / full_median.wall_ms,
                incremental_median.cpu_ms / full_median.cpu_ms);
  }
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  std::printf("peak_rss_kib=%ld\n", usage.ru_maxrss);
  if (own_data) std::filesystem::remove_all(data);
  return 0;
}
