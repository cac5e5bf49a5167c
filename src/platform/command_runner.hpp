#pragma once
// Starting a helper program of the desktop with an argument vector (never through a shell).

#include <chrono>
#include <string>
#include <vector>

#include "records/error.hpp"

namespace larkspan::platform {

// Starts argv[0] (looked up in PATH) with the given arguments, standard streams on /dev/null and
// no inherited descriptors beyond them. Returns its exit status (128 + signal number when it was
// killed), or the system error when it could not be started. A program still running after
// `wait_limit` is left to run (it is reaped in the background) and counts as status 0.
Result<int> run_command(const std::vector<std::string>& argv, std::chrono::milliseconds wait_limit);

}  // namespace larkspan::platform
