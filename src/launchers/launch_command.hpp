#pragma once
// What an adapter prepares and a start consumes.

#include <filesystem>
#include <string>
#include <vector>

namespace larkspan::launchers {

struct LaunchCommand {
  std::filesystem::path program;  // the file to start
  std::vector<std::string> args;  // empty except for an HMCL JAR
  std::filesystem::path working_dir;

  bool operator==(const LaunchCommand&) const = default;
};

}  // namespace larkspan::launchers
