#pragma once
// Timing helpers shared by the benchmarks: wall and CPU milliseconds, and the best of several runs
// of an outside command (the baseline a benchmark is measured against).

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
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

}  // namespace larkspan::bench
