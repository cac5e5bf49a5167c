// refresh_bench [--data DIR] [--touch] PATH...: one full refresh of the given sources through the
// program's refresh, timed against `du -sb` over the same paths; with --touch also one incremental
// refresh after a change to one world and one mod.

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "index/index.hpp"
#include "index/item_query.hpp"
#include "platform/allocator_tuning.hpp"
#include "platform/command_runner.hpp"
#include "platform/resource_limits.hpp"
#include "records/settings.hpp"
#include "scanner/refresh_index.hpp"

using namespace larkspan;
using Clock = std::chrono::steady_clock;

namespace {

long long ms_since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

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
  const auto du_start = Clock::now();
  auto du_status = platform::run_command(du, std::chrono::hours(1));
  if (!du_status.ok() || *du_status != 0) std::cerr << "du failed\n";
  const long long du_ms = ms_since(du_start);

  Counts counts;
  const auto start = Clock::now();
  Result<bool> outcome = run(job, counts);
  const long long elapsed = ms_since(start);
  if (!outcome) {
    std::cerr << "refresh failed: " << outcome.error().chain() << "\n";
    return 1;
  }
  Result<index::Index> index = index::open(job.index_path);
  const auto items = index ? index::query_items(*index, index::ItemQuery{}) : Result<std::vector<records::Item>>(index.error());
  std::cout << "items=" << (items ? items->size() : 0) << " issues=" << counts.issues << " elapsed_ms=" << elapsed;

  if (touch && items) {
    std::vector<std::filesystem::path> changed;
    for (const auto& item : *items) {
      if (item.kind == records::ItemKind::World && changed.empty()) {
        const auto level = item.path / "level.dat";
        std::ofstream(level, std::ios::app) << "";
        std::filesystem::last_write_time(level, std::filesystem::file_time_type::clock::now());
        changed.push_back(level);
      }
    }
    for (const auto& item : *items) {
      if (item.kind == records::ItemKind::Mod && item.path.extension() == ".jar") {
        std::filesystem::last_write_time(item.path, std::filesystem::file_time_type::clock::now());
        changed.push_back(item.path);
        break;
      }
    }
    scanner::RefreshJob incremental;
    incremental.index_path = job.index_path;
    incremental.settings = job.settings;
    incremental.known_items = *items;
    incremental.changed = changed;
    Counts again;
    const auto incremental_start = Clock::now();
    Result<bool> second = run(incremental, again);
    std::cout << " incremental_ms=" << ms_since(incremental_start);
    if (!second) std::cerr << "incremental refresh failed: " << second.error().chain() << "\n";
  }
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  std::cout << " peak_rss_kib=" << usage.ru_maxrss << " du_ms=" << du_ms << "\n";
  if (own_data) std::filesystem::remove_all(data);
  return 0;
}
