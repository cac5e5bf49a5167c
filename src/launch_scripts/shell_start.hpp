#pragma once
// How a bound shell script is started: its own "#!" interpreter, or else /bin/sh, with the script as
// the argument. The script is never handed to a command string.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "records/error.hpp"

namespace larkspan::launch_scripts {

// The program and arguments that start a script.
struct ShellStart {
  std::filesystem::path interpreter;  // absolute
  std::vector<std::string> args;      // the "#!" line's argument when it has one, then the script
};

// Whether the bytes begin with an interpreter line ("#!").
bool starts_with_interpreter_line(std::string_view head);

// Reads the start of the script (link guard first) and returns how it is started: the interpreter
// its "#!" line names, with the rest of that line as one argument as the system reads it, or /bin/sh
// when it has none; the script's path comes last. An interpreter line that names no absolute program
// gives "启动脚本的 #! 行无效：{}".
Result<ShellStart> shell_start_for(const std::filesystem::path& script);

// The same decision on the script's first bytes already read.
Result<ShellStart> shell_start_from(std::string_view head, const std::filesystem::path& script);

}  // namespace larkspan::launch_scripts
