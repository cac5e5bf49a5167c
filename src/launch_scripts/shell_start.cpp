/*
 * Turns the first bytes of a script into the program and arguments that start it, reading at most
 * 256 bytes and trimming and splitting the "#!" line by hand.
 */
#include "launch_scripts/shell_start.hpp"

#include "paths/files.hpp"
#include "paths/paths.hpp"

namespace larkspan::launch_scripts {

namespace {

// The system reads at most this much of a script's first line for its interpreter.
constexpr std::size_t kLineCap = 256;
constexpr std::string_view kBlank = " \t";

}  // namespace

bool starts_with_interpreter_line(std::string_view head) { return head.starts_with("#!"); }

Result<ShellStart> shell_start_from(std::string_view head, const std::filesystem::path& script) {
  if (!starts_with_interpreter_line(head)) return ShellStart{"/bin/sh", {script.native()}};
  // The test above guarantees two bytes, so the subtraction cannot wrap; of 256 bytes, 254 are
  // left after "#!".
  std::string_view line = head.substr(2, std::min(head.size(), kLineCap) - 2);
  line = line.substr(0, line.find('\n'));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const std::size_t first = line.find_first_not_of(kBlank);
  line = first == std::string_view::npos ? std::string_view() : line.substr(first);
  const std::size_t last = line.find_last_not_of(kBlank);
  line = last == std::string_view::npos ? std::string_view() : line.substr(0, last + 1);
  const std::size_t split = line.find_first_of(kBlank);
  const std::string_view program = line.substr(0, split);
  if (program.empty() || program.front() != '/') {
    return Error("启动脚本的 #! 行无效：" + paths::display_text(script));
  }
  ShellStart start{std::filesystem::path(std::string(program)), {}};
  if (split != std::string_view::npos) {
    // From "#! /usr/bin/env bash -e" the program is /usr/bin/env and the single argument "bash
    // -e". Trailing blanks are gone by now, so a blank at split has text after it and the search
    // cannot fail.
    const std::string_view rest = line.substr(line.find_first_not_of(kBlank, split));
    start.args.emplace_back(rest);
  }
  start.args.push_back(script.native());
  return start;
}

Result<ShellStart> shell_start_for(const std::filesystem::path& script) {
  Result<std::string> bytes = files::read_head(script, kLineCap);
  if (!bytes) return bytes.error();
  return shell_start_from(*bytes, script);
}

}  // namespace larkspan::launch_scripts
