// Storage analysis over the given directories against `du -sb` over the same directories, plus the
// tree-map layout of a node with 10,000 children.
// Usage: space_bench DIR...   Prints key=value lines.
//
// Every analysis runs in a fresh process (this program again, with --single-run), alternating with
// du: one warm-up of each, then several pairs; the figures are medians, so the first analysis a
// user starts is what is measured. space_bench --single-run DIR... runs one analysis and prints its
// own figures; --first-and-later runs four in one process and prints the first one's time and the
// median of the others.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_timing.hpp"
#include "platform/allocator_tuning.hpp"
#include "platform/resource_limits.hpp"
#include "space/analysis.hpp"
#include "space/tree_map.hpp"

namespace {

using namespace larkspan;
using bench::Clock;
using bench::ms_since;
constexpr int kPairs = 7;

// The heap the tree holds on to, per node: the node records in use (the rest of the reserved room is
// never touched), their child lists and the texts.
double bytes_per_node(const space::SpaceTree& tree) {
  size_t bytes = tree.nodes.size() * sizeof(space::SpaceNode) + tree.text_capacity();
  for (const space::SpaceNode& node : tree.nodes) bytes += node.children.capacity() * sizeof(uint64_t);
  return tree.nodes.empty() ? 0 : static_cast<double>(bytes) / static_cast<double>(tree.nodes.size());
}

// Runs `analyses` analyses one after the other and prints the tree's figures and the time of each:
// the first pays for everything a fresh process has not set up yet.
int single_run(const std::vector<std::filesystem::path>& roots, int analyses) {
  std::atomic<bool> cancel{false};
  std::vector<double> times;
  std::vector<double> cpu_times;
  for (int run = 0; run < analyses; ++run) {
    space::SpaceProgress progress = space::SpaceProgress::starting_now({}, 1);
    const Clock::time_point start = Clock::now();
    const double cpu_start = bench::cpu_ms(RUSAGE_SELF);
    Result<space::SpaceTree> tree = space::analyze_sources(roots, {}, cancel, progress);
    times.push_back(ms_since(start));
    cpu_times.push_back(bench::cpu_ms(RUSAGE_SELF) - cpu_start);
    if (!tree) {
      std::fprintf(stderr, "analysis failed: %s\n", tree.error().chain().c_str());
      return 1;
    }
    if (run > 0) continue;
    std::printf("nodes=%zu files=%llu bytes=%llu skipped=%llu bytes_per_node=%.0f\n", tree->nodes.size(),
                static_cast<unsigned long long>(tree->files), static_cast<unsigned long long>(tree->nodes[0].bytes),
                static_cast<unsigned long long>(tree->skipped), bytes_per_node(*tree));
  }
  std::printf("analysis_ms=%.1f analysis_cpu_ms=%.1f", times[0], cpu_times[0]);
  if (times.size() > 1) {
    std::printf(" later_analysis_ms=%.1f later_analysis_cpu_ms=%.1f", bench::median({times.begin() + 1, times.end()}),
                bench::median({cpu_times.begin() + 1, cpu_times.end()}));
  }
  std::printf("\n");
  return 0;
}

// Layout of one node with 10,000 children of varied sizes; the best of 20 runs.
void tree_map_layout() {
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
  std::printf("treemap_nodes=10000 treemap_tiles=%zu treemap_ms=%.3f\n", tiles, best_layout);
}

}  // namespace

int main(int argc, char** argv) {
  // The allocator is set up as the program sets it up at start.
  (void)platform::tune_allocator();
  (void)platform::raise_open_file_limit();
  const std::string mode = argc > 1 ? argv[1] : "";
  const int analyses = mode == "--single-run" ? 1 : mode == "--first-and-later" ? 4 : 0;
  std::vector<std::string> dirs(argv + (analyses > 0 ? 2 : 1), argv + argc);
  if (dirs.empty()) {
    std::fprintf(stderr, "usage: space_bench [--single-run | --first-and-later] DIR...\n");
    return 2;
  }
  if (analyses > 0) return single_run(std::vector<std::filesystem::path>(dirs.begin(), dirs.end()), analyses);

  std::vector<std::string> du = {"du", "-sb"};
  du.insert(du.end(), dirs.begin(), dirs.end());
  std::vector<std::string> ours = {bench::self_executable(), "--single-run"};
  ours.insert(ours.end(), dirs.begin(), dirs.end());
  std::vector<std::string> first_and_later = ours;
  first_and_later[1] = "--first-and-later";
  const std::optional<bench::ProcessPairs> runs = bench::run_pairs(du, ours, kPairs);
  if (!runs) {
    std::fprintf(stderr, "du -sb or a single analysis failed\n");
    return 1;
  }
  // With the cache as warm as for the pairs: the tree's figures, and the first analysis of a process
  // against the later ones.
  std::fflush(stdout);
  if (!bench::run_process(first_and_later, true)) {
    std::fprintf(stderr, "analysis failed\n");
    return 1;
  }
  bench::print_pairs(*runs, "du");
  tree_map_layout();
  return 0;
}
