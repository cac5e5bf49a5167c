#pragma once
// Showing a path in the desktop's file manager.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "records/error.hpp"

namespace larkspan::shell {

// Runs a program with the given argument vector (no shell) and returns its exit status.
using CommandRunner = std::function<Result<int>(const std::vector<std::string>& argv)>;

// Runs the link guard, then asks the file manager to show the resolved path selected
// (org.freedesktop.FileManager1.ShowItems over the session bus); when no file manager answers,
// opens the folder that contains the path instead. The item itself is never opened.
Status reveal_in_explorer(const std::filesystem::path& path);

// The same with the programs run by `runner` (tests inject one).
Status reveal_in_explorer(const std::filesystem::path& path, const CommandRunner& runner);

// The file:// URI of an absolute path, every byte outside the unreserved set and '/' percent-encoded.
std::string file_uri(const std::filesystem::path& path);

}  // namespace larkspan::shell
