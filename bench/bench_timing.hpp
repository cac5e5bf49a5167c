#pragma once
// Timing helpers shared by the benchmarks: wall and CPU milliseconds, and paired runs of a baseline
// command and our own work, each in a fresh process and taken alternately, summed up by their medians.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace larkspan::bench {

using Clock = std::chrono::steady_clock;

// User plus system CPU time of this process (RUSAGE_SELF) or of its waited-for children
// (RUSAGE_CHILDREN), in milliseconds.
inline double cpu_ms(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

inline double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Largest resident set of this process so far, in KiB.
inline long peak_rss_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The median of the values (the mean of the middle two for an even count); 0 for none.
inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// What one run of a program in a process of its own cost, as the kernel accounts it to that process.
struct ProcessRun {
  double wall_ms = 0;
  double cpu_ms = 0;  // user + system
  long peak_rss_kib = 0;
};

// Runs argv (argv[0] looked up in PATH unless it holds a slash) to its end and waits for it alone,
// without polling, so the wall time is the process's own. Its output goes to /dev/null unless
// `show_output`. Nothing when it cannot start or does not exit with 0.
inline std::optional<ProcessRun> run_process(const std::vector<std::string>& argv, bool show_output = false) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  if (!show_output) posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  const Clock::time_point start = Clock::now();
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, args[0], &files, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (spawned != 0) return std::nullopt;
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  ProcessRun run;
  run.wall_ms = ms_since(start);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  run.cpu_ms = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
               (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  run.peak_rss_kib = usage.ru_maxrss;
  return run;
}

// Runs of a program and of the baseline it is measured against, alternating.
struct ProcessPairs {
  std::vector<ProcessRun> baseline;
  std::vector<ProcessRun> ours;

  double baseline_wall_ms() const { return median_of(baseline, &ProcessRun::wall_ms); }
  double ours_wall_ms() const { return median_of(ours, &ProcessRun::wall_ms); }
  double baseline_cpu_ms() const { return median_of(baseline, &ProcessRun::cpu_ms); }
  double ours_cpu_ms() const { return median_of(ours, &ProcessRun::cpu_ms); }
  long ours_peak_rss_kib() const {
    long peak = 0;
    for (const ProcessRun& run : ours) peak = std::max(peak, run.peak_rss_kib);
    return peak;
  }

 private:
  static double median_of(const std::vector<ProcessRun>& runs, double ProcessRun::*field) {
    std::vector<double> values;
    for (const ProcessRun& run : runs) values.push_back(run.*field);
    return median(values);
  }
};

// One warm-up run of each, then `pairs` pairs of baseline and ours, each in a fresh process, so that
// both meet the same cache and the same load. `setup` (returning true on success) runs before every
// run, outside the timing: it puts in place the state each run starts from.
template <class Setup>
std::optional<ProcessPairs> run_pairs(const std::vector<std::string>& baseline, const std::vector<std::string>& ours,
                                      int pairs, Setup&& setup) {
  ProcessPairs runs;
  for (int pair = 0; pair <= pairs; ++pair) {
    if (!setup()) return std::nullopt;
    std::optional<ProcessRun> base = run_process(baseline);
    if (!base || !setup()) return std::nullopt;
    std::optional<ProcessRun> own = run_process(ours);
    if (!own) return std::nullopt;
    if (pair == 0) continue;
    runs.baseline.push_back(*base);
    runs.ours.push_back(*own);
  }
  return runs;
}

inline std::optional<ProcessPairs> run_pairs(const std::vector<std::string>& baseline,
                                             const std::vector<std::string>& ours, int pairs) {
  return run_pairs(baseline, ours, pairs, [] { return true; });
}

// Prints the medians of paired runs: elapsed_ms, {name}_ms, ratio (of the wall medians), cpu_ms,
// {name}_cpu_ms, cpu_ratio and the largest peak_rss_kib of our runs.
inline void print_pairs(const ProcessPairs& runs, const char* baseline_name) {
  const double ours = runs.ours_wall_ms();
  const double base = runs.baseline_wall_ms();
  std::printf("pairs=%zu elapsed_ms=%.1f %s_ms=%.1f\n", runs.ours.size(), ours, baseline_name, base);
  std::printf("ratio=%.2f\n", base > 0 ? ours / base : 0.0);
  const double cpu = runs.ours_cpu_ms();
  const double base_cpu = runs.baseline_cpu_ms();
  std::printf("cpu_ms=%.1f %s_cpu_ms=%.1f\n", cpu, baseline_name, base_cpu);
  std::printf("cpu_ratio=%.2f\n", base_cpu > 0 ? cpu / base_cpu : 0.0);
  std::printf("peak_rss_kib=%ld\n", runs.ours_peak_rss_kib());
}

// This benchmark's own executable, to run it again in a fresh process.
inline std::string self_executable() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

}  // namespace larkspan::bench
