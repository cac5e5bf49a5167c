#pragma once
// Runs one window benchmark in a fresh process of its own, so that each starts from a clean
// application and QML engine and its memory is its own. The child writes its key=value lines into
// an answer file, which the parent prints.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/command_runner.hpp"

namespace larkspan::bench {

inline constexpr const char* kChildFlag = "--child";

// In the child: standard output goes to the answer file while `run` prints its figures; `run` says
// whether it measured them all, and the child fails when it did not.
template <class Run>
int run_as_child(const char* answer, Run run) {
  if (std::freopen(answer, "w", stdout) == nullptr) return 1;
  const bool measured = run();
  return std::fflush(stdout) == 0 && measured ? 0 : 1;
}

// In the parent: starts this program as the child `name` and prints what it answered. True when
// the child ended well and answered every figure in `promised`.
inline bool run_child(const std::filesystem::path& work, const std::string& name,
                      const std::vector<std::string>& promised) {
  const std::filesystem::path answer = work / ("child_" + name);
  std::filesystem::remove(answer);
  auto status = platform::run_command({"/proc/self/exe", kChildFlag, name, answer.string()}, std::chrono::seconds(300));
  std::ifstream figures(answer);
  std::set<std::string> answered;
  std::string line;
  while (std::getline(figures, line)) {
    std::printf("%s\n", line.c_str());
    // A line may hold several figures: "a=1 b=2".
    std::istringstream words(line);
    for (std::string word; words >> word;) answered.insert(word.substr(0, word.find('=')));
  }
  bool ok = status.ok() && status.value() == 0;
  if (!ok) std::fprintf(stderr, "ui_bench: the %s child failed\n", name.c_str());
  for (const std::string& key : promised) {
    if (answered.contains(key)) continue;
    std::fprintf(stderr, "ui_bench: the %s child did not measure %s\n", name.c_str(), key.c_str());
    ok = false;
  }
  return ok;
}

}  // namespace larkspan::bench
