// The duplicate finder over the pack and mod files below DIR, timed against
// `b3sum --num-threads 1 --no-mmap` over the same candidate files.
// Usage: duplicates_bench DIR   Prints key=value lines.
//
// Candidates are found the way the index lists packs and mods (the scanner's discovery is not used
// here): the direct entries of every folder named resourcepacks, shaderpacks, mods or datapacks
// below DIR, links not followed.

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench_timing.hpp"
#include "duplicates/duplicate_finder.hpp"
#include "platform/allocator_tuning.hpp"


namespace {

namespace fs = std::filesystem;
using larkspan::bench::Clock;
using larkspan::bench::cpu_ms;
using larkspan::bench::ms_since;
using larkspan::records::Item;
using larkspan::records::ItemKind;

std::vector<Item> discover(const fs::path& dir) {
  const std::map<std::string, ItemKind> folders = {{"resourcepacks", ItemKind::ResourcePack},
                                                   {"shaderpacks", ItemKind::ShaderPack},
                                                   {"mods", ItemKind::Mod},
                                                   {"datapacks", ItemKind::DataPack}};
  std::vector<Item> items;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec || !it->is_directory(ec) || it->is_symlink(ec)) continue;
    auto kind = folders.find(it->path().filename().string());
    if (kind == folders.end()) continue;
    for (const fs::directory_entry& entry : fs::directory_iterator(it->path(), ec)) {
      Item item;
      item.kind = kind->second;
      item.path = entry.path();
      item.id = "bench:" + entry.path().string();
      item.name = entry.path().filename().string();
      items.push_back(std::move(item));
    }
  }
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.path < b.path; });
  return items;
}

}  // namespace

int main(int argc, char** argv) {
  // The allocator is set up as the program sets it up at start.
  (void)larkspan::platform::tune_allocator();
  if (argc != 2) {
    std::fprintf(stderr, "usage: duplicates_bench DIR\n");
    return 2;
  }
  const std::vector<Item> items = discover(argv[1]);
  std::atomic<bool> cancel{false};
  size_t progress_events = 0;
  larkspan::duplicates::DuplicateEventSender sender = [&](larkspan::duplicates::DuplicateEvent) {
    ++progress_events;
    return true;
  };

  constexpr int kRuns = 3;
  double best_ms = 1e18;
  double best_cpu = 1e18;
  larkspan::duplicates::DuplicateScan scan;
  for (int run = 0; run <= kRuns; ++run) {  // run 0 warms the cache
    progress_events = 0;
    const Clock::time_point start = Clock::now();
    const double cpu_start = cpu_ms(RUSAGE_SELF);
    scan = larkspan::duplicates::find_duplicates(items, cancel, sender);
    if (run > 0) {
      best_ms = std::min(best_ms, ms_since(start));
      best_cpu = std::min(best_cpu, cpu_ms(RUSAGE_SELF) - cpu_start);
    }
  }

  // The files the finder read: those whose size occurs at least twice among the candidates.
  std::map<uintmax_t, std::vector<std::string>> by_size;
  for (const Item& item : items) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(item.path, ec))) continue;
    by_size[fs::file_size(item.path, ec)].push_back(item.path.string());
  }
  std::vector<std::string> hashed;
  for (auto& [size, files] : by_size) {
    if (files.size() >= 2) hashed.insert(hashed.end(), files.begin(), files.end());
  }
  std::vector<std::string> b3sum = {"b3sum", "--num-threads", "1", "--no-mmap"};
  b3sum.insert(b3sum.end(), hashed.begin(), hashed.end());
  const auto b3_run = larkspan::bench::best_command_run(b3sum, kRuns);
  if (!b3_run) {
    std::fprintf(stderr, "b3sum failed\n");
    return 1;
  }
  const double best_b3 = b3_run->wall_ms;
  const double best_b3_cpu = b3_run->cpu_ms;

  size_t members = 0;
  for (const auto& group : scan.groups) members += group.members.size();
  std::printf("candidates=%zu groups=%zu members=%zu files=%llu hashed_bytes=%llu notes=%zu progress_events=%zu "
              "elapsed_ms=%.1f\n",
              items.size(), scan.groups.size(), members, static_cast<unsigned long long>(scan.files_hashed),
              static_cast<unsigned long long>(scan.bytes_hashed), scan.notes.size(), progress_events, best_ms);
  std::printf("b3sum_files=%zu b3sum_ms=%.1f\n", hashed.size(), best_b3);
  std::printf("ratio=%.2f\n", best_ms / best_b3);
  // CPU time as well: on a busy machine it compares the work done more steadily than wall time.
  std::printf("cpu_ms=%.1f b3sum_cpu_ms=%.1f\n", best_cpu, best_b3_cpu);
  return 0;
}
