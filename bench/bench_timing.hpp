#pragma once
// Timing helpers shared by the benchmarks: wall and CPU milliseconds, the best of several runs of an
// outside command, and paired runs of a baseline command and our own work, taken alternately so that
// both see the same state of the machine, summed up by their medians.

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/command_runner.hpp"

namespace larkspan::bench {

using Clock = std::chrono::steady_clock;

// User plus system CPU time of this process (RUSAGE_SELF) or of its waited-for children
// (RUSAGE_CHILDREN), in milliseconds.
inline double cpu_ms(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

inline double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct BestRun {
  double wall_ms = 1e18;
  double cpu_ms = 1e18;
};

// Runs the command runs + 1 times (the first warms the cache and is not counted) and keeps the best
// wall and CPU times; nothing when the command cannot start or fails.
inline std::optional<BestRun> best_command_run(const std::vector<std::string>& argv, int runs) {
  BestRun best;
  for (int run = 0; run <= runs; ++run) {
    const Clock::time_point start = Clock::now();
    const double cpu_start = cpu_ms(RUSAGE_CHILDREN);
    auto status = platform::run_command(argv, std::chrono::hours(1));
    if (!status.ok() || *status != 0) return std::nullopt;
    if (run > 0) {
      best.wall_ms = std::min(best.wall_ms, ms_since(start));
      best.cpu_ms = std::min(best.cpu_ms, cpu_ms(RUSAGE_CHILDREN) - cpu_start);
    }
  }
  return best;
}

// Wall and CPU time of one run.
struct RunTime {
  double wall_ms = 0;
  double cpu_ms = 0;
};

// The median of the values (the mean of the middle two for an even count); 0 for none.
inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Medians of wall and CPU time, each taken on its own.
inline RunTime median_run(const std::vector<RunTime>& runs) {
  std::vector<double> wall;
  std::vector<double> cpu;
  for (const RunTime& run : runs) {
    wall.push_back(run.wall_ms);
    cpu.push_back(run.cpu_ms);
  }
  return {median(wall), median(cpu)};
}

// Times one call of `work` (a callable returning true on success): its wall time and the CPU time
// of `who` (RUSAGE_SELF: every thread of this process; RUSAGE_CHILDREN: children waited for during
// the call). Nothing when the work fails.
template <class Work>
std::optional<RunTime> time_call(int who, Work&& work) {
  const Clock::time_point start = Clock::now();
  const double cpu_start = cpu_ms(who);
  if (!work()) return std::nullopt;
  return RunTime{ms_since(start), cpu_ms(who) - cpu_start};
}

// One run of an outside command, with the CPU time of the command itself.
inline std::optional<RunTime> time_command(const std::vector<std::string>& argv) {
  return time_call(RUSAGE_CHILDREN, [&] {
    auto status = platform::run_command(argv, std::chrono::hours(1));
    return status.ok() && *status == 0;
  });
}

struct PairedRuns {
  std::vector<RunTime> baseline;
  std::vector<RunTime> ours;
};

// Runs the baseline command and our work alternately: one pair to warm the caches, not counted, then
// `pairs` counted pairs. `setup` (returning true on success) runs before each call of `work`, outside
// the timing: it puts in place the state each run starts from. Nothing when any call fails.
template <class Setup, class Work>
std::optional<PairedRuns> alternate_runs(const std::vector<std::string>& baseline, int pairs, Setup&& setup,
                                         Work&& work) {
  PairedRuns runs;
  for (int pair = 0; pair <= pairs; ++pair) {
    auto base = time_command(baseline);
    if (!base || !setup()) return std::nullopt;
    auto ours = time_call(RUSAGE_SELF, work);
    if (!ours) return std::nullopt;
    if (pair == 0) continue;
    runs.baseline.push_back(*base);
    runs.ours.push_back(*ours);
  }
  return runs;
}

// Prints the medians of paired runs as key=value lines: "{ours}_ms", "{ours}_cpu_ms", "{base}_ms",
// "{base}_cpu_ms", and the ratios of ours to the baseline, wall ("{ratio}") and CPU ("cpu_{ratio}").
inline void print_paired(const PairedRuns& runs, const std::string& ours, const std::string& base,
                         const std::string& ratio = "ratio") {
  const RunTime our_median = median_run(runs.ours);
  const RunTime base_median = median_run(runs.baseline);
  std::printf("pairs=%zu %s_ms=%.1f %s_cpu_ms=%.1f %s_ms=%.1f %s_cpu_ms=%.1f\n", runs.ours.size(), ours.c_str(),
              our_median.wall_ms, ours.c_str(), our_median.cpu_ms, base.c_str(), base_median.wall_ms, base.c_str(),
              base_median.cpu_ms);
  std::printf("%s=%.2f cpu_%s=%.2f\n", ratio.c_str(), our_median.wall_ms / base_median.wall_ms, ratio.c_str(),
              our_median.cpu_ms / base_median.cpu_ms);
}

}  // namespace larkspan::bench
