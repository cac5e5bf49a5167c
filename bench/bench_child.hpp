#pragma once
// Runs one window benchmark in a fresh process of its own, so that each starts from a clean
// application and QML engine and its memory is its own. The child writes its key=value lines into
// an answer file, which the parent prints.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/command_runner.hpp"

namespace larkspan::bench {

inline constexpr const char* kChildFlag = "--child";

// In the child: standard output goes to the answer file while `run` prints its figures.
template <class Run>
int run_as_child(const char* answer, Run run) {
  if (std::freopen(answer, "w", stdout) == nullptr) return 1;
  run();
  return std::fflush(stdout) == 0 ? 0 : 1;
}

// In the parent: starts this program as the child `name` and prints what it answered.
inline void run_child(const std::filesystem::path& work, const std::string& name) {
  const std::filesystem::path answer = work / ("child_" + name);
  std::filesystem::remove(answer);
  auto status = platform::run_command({"/proc/self/exe", kChildFlag, name, answer.string()}, std::chrono::seconds(300));
  std::ifstream figures(answer);
  std::string line;
  while (std::getline(figures, line)) std::printf("%s\n", line.c_str());
  if (!status.ok() || status.value() != 0) std::fprintf(stderr, "ui_bench: the %s child failed\n", name.c_str());
}

}  // namespace larkspan::bench
