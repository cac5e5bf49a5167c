// refresh_bench [--data DIR] [--touch] PATH...: the program's full refresh of the given sources, each
// run in a fresh process on a fresh index (like the start-up refresh, the first of its process),
// alternated with `du -sb` over the same paths and timed the same way: one warm-up pair, then seven
// counted pairs. With --touch also incremental refreshes after a change to one world and one mod,
// each in a fresh process on the index the full refresh left. Prints the medians as key=value lines.
//
// refresh_bench --child INDEX ANSWER [--changed PATH]... -- PATH...: one refresh as the program
// runs it (the controller's connection open, the refresh on a thread of its own); writes the number
// of issues into ANSWER.

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_timing.hpp"
#include "index/index.hpp"
#include "index/item_query.hpp"
#include "index/write_turns.hpp"
#include "platform/allocator_tuning.hpp"
#include "platform/resource_limits.hpp"
#include "records/settings.hpp"
#include "scanner/refresh_index.hpp"

using namespace larkspan;

namespace {

constexpr int kPairs = 7;

// The sources as the program registers them: a folder with "versions" or "launcher_profiles.json" is
// a game root, any other a custom folder.
Result<std::vector<records::Source>> sources_of(const std::vector<std::filesystem::path>& roots) {
  std::vector<records::Source> sources;
  for (const auto& root : roots) {
    records::Source source;
    std::error_code error;
    source.path = std::filesystem::canonical(root, error);
    if (error) return Error(root.string() + ": " + error.message());
    const bool is_root = std::filesystem::exists(root / "versions") ||
                         std::filesystem::exists(root / "launcher_profiles.json");
    source.kind = is_root ? records::SourceKind::Root : records::SourceKind::Custom;
    sources.push_back(std::move(source));
  }
  return sources;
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

// One refresh in this process, as the program starts it: the controller's connection is open (it
// creates a fresh index) and shares its write turns with the run, an incremental run gets every
// indexed item as the controller reads them, and the run goes on a thread of its own.
int child_refresh(const std::filesystem::path& index_path, const std::filesystem::path& answer,
                  std::optional<std::vector<std::filesystem::path>> changed,
                  const std::vector<std::filesystem::path>& roots) {
  (void)platform::raise_open_file_limit();
  Result<std::vector<records::Source>> sources = sources_of(roots);
  if (!sources) {
    std::cerr << "refresh_bench: " << sources.error().chain() << "\n";
    return 2;
  }
  auto turns = std::make_shared<index::WriteTurns>();
  Result<index::Index> controller = index::open(index_path, index::OpenOptions{nullptr, turns});
  if (!controller) {
    std::cerr << "refresh_bench: " << controller.error().chain() << "\n";
    return 1;
  }
  scanner::RefreshJob job;
  job.index_path = index_path;
  job.settings.sources = std::move(*sources);
  job.turns = turns;
  if (changed) {
    Result<std::vector<index::KnownItem>> known = index::read_known_items(*controller);
    if (!known) {
      std::cerr << "refresh_bench: " << known.error().chain() << "\n";
      return 1;
    }
    job.known_items = std::move(*known);
    job.changed = std::move(changed);
  }
  // The index comes from a full refresh that completed, with nothing changed since but the paths
  // handed over: the state of a session whose start-up refresh has run while the watcher watched.
  job.size_trust = std::make_shared<scanner::StoredSizeTrust>(job.changed.has_value());
  long long issues = 0;
  std::string status;
  job.events = [&](scanner::RefreshEvent event) {
    if (std::holds_alternative<scanner::IssueEvent>(event)) ++issues;
    if (auto* final_status = std::get_if<scanner::StatusEvent>(&event)) status = final_status->text;
    return true;
  };
  Result<bool> outcome = Error("the refresh did not run");
  std::thread scan([&] {
    pthread_setname_np(pthread_self(), "scan");
    outcome = scanner::refresh_index(job);
  });
  scan.join();
  if (!outcome) {
    std::cerr << "refresh failed: " << outcome.error().chain() << "\n";
    return 1;
  }
  if (!status.starts_with("扫描完成")) {
    std::cerr << "the refresh did not complete: " << status << "\n";
    return 1;
  }
  std::ofstream(answer) << "issues=" << issues << "\n";
  return 0;
}

// Sets the modification time of one world's level file and of one mod archive to now, and returns
// those paths as the watcher would report them.
std::vector<std::filesystem::path> touch_world_and_mod(const std::vector<records::Item>& items) {
  std::vector<std::filesystem::path> changed;
  for (const auto& item : items) {
    if (item.kind == records::ItemKind::World) {
      const auto level = item.path / "level.dat";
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

std::string read_answer(const std::filesystem::path& answer) {
  std::ifstream in(answer);
  std::string line;
  std::getline(in, line);
  return line;
}

int parent(std::filesystem::path data, bool touch, const std::vector<std::filesystem::path>& roots) {
  (void)platform::raise_open_file_limit();
  if (Result<std::vector<records::Source>> sources = sources_of(roots); !sources) {
    std::cerr << "refresh_bench: " << sources.error().chain() << "\n";
    return 2;
  }
  const bool own_data = data.empty();
  if (own_data) data = std::filesystem::temp_directory_path() / ("larkspan-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(data);
  const std::filesystem::path index_path = data / "index.db";
  const std::filesystem::path answer = data / "answer";

  std::vector<std::string> du = {"du", "-sb"};
  std::vector<std::string> full = {bench::self_executable(), "--child", index_path.string(), answer.string(), "--"};
  for (const auto& root : roots) {
    du.push_back(root.string());
    full.push_back(root.string());
  }

  const auto full_runs = bench::run_pairs(du, full, kPairs, [&] { return remove_index(index_path); });
  if (!full_runs) {
    std::cerr << "refresh_bench: du -sb or the full refresh failed\n";
    return 1;
  }
  Result<std::vector<records::Item>> items = Error("index not read");
  {
    Result<index::Index> index = index::open(index_path);
    items = index ? index::query_items(*index, index::ItemQuery{}) : Result<std::vector<records::Item>>(index.error());
  }
  if (!items) {
    std::cerr << "refresh_bench: reading the index failed: " << items.error().chain() << "\n";
    return 1;
  }
  const std::string answered = read_answer(answer);
  if (!answered.starts_with("issues=")) {
    std::cerr << "refresh_bench: the refresh left no answer in " << answer << "\n";
    return 1;
  }
  std::printf("items=%zu %s\n", items->size(), answered.c_str());
  bench::print_pairs(*full_runs, "du");

  if (touch) {
    const std::filesystem::path after_full = data / "index-full.db";
    std::filesystem::copy_file(index_path, after_full, std::filesystem::copy_options::overwrite_existing);
    std::vector<std::string> incremental = full;
    const std::vector<std::filesystem::path> changed = touch_world_and_mod(*items);
    if (changed.size() != 2) {
      std::cerr << "refresh_bench: the tree holds no world or no mod archive to change\n";
      return 1;
    }
    std::vector<std::string> extra;
    for (const auto& path : changed) extra.insert(extra.end(), {"--changed", path.string()});
    incremental.insert(incremental.begin() + 4, extra.begin(), extra.end());
    const auto setup = [&] {
      std::error_code error;
      if (!remove_index(index_path)) return false;
      std::filesystem::copy_file(after_full, index_path, error);
      return !error && touch_world_and_mod(*items) == changed;
    };
    const auto runs = bench::run_pairs(du, incremental, kPairs, setup);
    if (!runs) {
      std::cerr << "refresh_bench: du -sb or the incremental refresh failed\n";
      return 1;
    }
    std::printf("incremental_ms=%.1f incremental_cpu_ms=%.1f\n", runs->ours_wall_ms(), runs->ours_cpu_ms());
    std::printf("incremental_ratio=%.2f incremental_cpu_ratio=%.2f\n", runs->ours_wall_ms() / full_runs->ours_wall_ms(),
                runs->ours_cpu_ms() / full_runs->ours_cpu_ms());
  }
  if (own_data) std::filesystem::remove_all(data);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The allocator is set up as the program sets it up at start.
  (void)platform::tune_allocator();
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "--child") {
    std::optional<std::vector<std::filesystem::path>> changed;
    std::size_t i = 3;
    for (; i + 1 < args.size() && args[i] == "--changed"; i += 2) {
      if (!changed) changed.emplace();
      changed->push_back(args[i + 1]);
    }
    if (args.size() < 3 || i >= args.size() || args[i] != "--") {
      std::cerr << "usage: refresh_bench --child INDEX ANSWER [--changed PATH]... -- PATH...\n";
      return 2;
    }
    return child_refresh(args[1], args[2], std::move(changed), {args.begin() + static_cast<long>(i) + 1, args.end()});
  }

  std::filesystem::path data;
  bool touch = false;
  std::vector<std::filesystem::path> roots;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--data" && i + 1 < args.size()) {
      data = args[++i];
    } else if (args[i] == "--touch") {
      touch = true;
    } else if (args[i].rfind("--", 0) == 0) {
      roots.clear();
      break;
    } else {
      roots.push_back(std::filesystem::absolute(args[i]));
    }
  }
  if (roots.empty()) {
    std::cerr << "usage: refresh_bench [--data DIR] [--touch] PATH...\n";
    return 2;
  }
  return parent(data, touch, roots);
}
