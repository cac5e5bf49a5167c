// Storage analysis over the given directories, timed against `du -sb` over the same directories,
// plus the tree-map layout of a node with 10,000 children.
// Usage: space_bench DIR...   Prints key=value lines; each figure is the best of several warm runs.

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_timing.hpp"
#include "platform/allocator_tuning.hpp"
#include "platform/resource_limits.hpp"
#include "space/analysis.hpp"
#include "space/tree_map.hpp"


namespace {

using larkspan::bench::Clock;
using larkspan::bench::cpu_ms;
using larkspan::bench::ms_since;
constexpr int kRuns = 5;

}  // namespace

int main(int argc, char** argv) {
  // The allocator is set up as the program sets it up at start.
  (void)larkspan::platform::tune_allocator();
  using namespace larkspan;
  if (argc < 2) {
    std::fprintf(stderr, "usage: space_bench DIR...\n");
    return 2;
  }
  (void)platform::raise_open_file_limit();
  std::vector<std::filesystem::path> roots;
  std::vector<std::string> dirs;
  for (int i = 1; i < argc; ++i) {
    roots.emplace_back(argv[i]);
    dirs.emplace_back(argv[i]);
  }

  std::atomic<bool> cancel{false};
  double best_ms = 1e18;
  double best_cpu = 1e18;
  space::SpaceTree tree;
  for (int run = 0; run <= kRuns; ++run) {  // run 0 warms the cache
    space::SpaceProgress progress = space::SpaceProgress::starting_now({}, 1);
    const Clock::time_point start = Clock::now();
    const double cpu_start = cpu_ms(RUSAGE_SELF);
    Result<space::SpaceTree> result = space::analyze_sources(roots, {}, cancel, progress);
    const double ms = ms_since(start);
    if (run > 0) best_cpu = std::min(best_cpu, cpu_ms(RUSAGE_SELF) - cpu_start);
    if (!result) {
      std::fprintf(stderr, "analysis failed: %s\n", result.error().chain().c_str());
      return 1;
    }
    if (run > 0) best_ms = std::min(best_ms, ms);
    tree = std::move(*result);
  }

  std::vector<std::string> du = {"du", "-sb"};
  du.insert(du.end(), dirs.begin(), dirs.end());
  const auto du_run = bench::best_command_run(du, kRuns);
  if (!du_run) {
    std::fprintf(stderr, "du -sb failed\n");
    return 1;
  }
  const double best_du = du_run->wall_ms;
  const double best_du_cpu = du_run->cpu_ms;

  // Layout of one node with 10,000 children of varied sizes.
  space::SpaceTree wide = space::new_tree(true);
  space::add_node(wide, "/n", 0, true, {}, space::kMaxNodes, true);
  for (int i = 0; i < 10000; ++i) {
    uint64_t c = space::add_node(wide, "/n/c" + std::to_string(i), 1, false, {}, space::kMaxNodes, false);
    wide.nodes[c].bytes = 1000000000ull / static_cast<uint64_t>(1 + (i * 7919) % 10000);  // skewed, unsorted
  }
  space::sum_totals(wide);
  double best_layout = 1e18;
  size_t tiles = 0;
  for (int run = 0; run < 20; ++run) {
    const Clock::time_point start = Clock::now();
    tiles = space::tree_map_tiles(wide, 1, 1.8f).size();
    best_layout = std::min(best_layout, ms_since(start));
  }

  std::printf("nodes=%zu files=%llu bytes=%llu skipped=%llu elapsed_ms=%.1f\n", tree.nodes.size(),
              static_cast<unsigned long long>(tree.files), static_cast<unsigned long long>(tree.nodes[0].bytes),
              static_cast<unsigned long long>(tree.skipped), best_ms);
  std::printf("du_ms=%.1f\n", best_du);
  std::printf("ratio=%.2f\n", best_ms / best_du);
  // CPU time as well: on a busy machine it compares the work done more steadily than wall time.
  std::printf("cpu_ms=%.1f du_cpu_ms=%.1f\n", best_cpu, best_du_cpu);
  std::printf("treemap_nodes=10000 treemap_tiles=%zu treemap_ms=%.3f\n", tiles, best_layout);
  return 0;
}
