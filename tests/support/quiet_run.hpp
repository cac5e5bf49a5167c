#pragma once
// Starting a helper program of a test (a disk tool, a virtual X server) with its output discarded.

#include <sys/types.h>

#include <string>
#include <vector>

namespace larkspan::testing {

// Starts a program (no shell; a name without a slash is looked up on PATH) with its standard output
// and errors going to /dev/null. Its process id, or -1 when it could not start.
pid_t start_quietly(std::vector<std::string> args);

// Runs a program as start_quietly does and waits for it: its exit status, 127 when it could not
// start, 128 when a signal ended it.
int run_quietly(std::vector<std::string> args);

}  // namespace larkspan::testing
