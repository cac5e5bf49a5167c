#pragma once
// Process resource limits that start-up adjusts.

#include <cstdint>

#include "records/error.hpp"

namespace larkspan::platform {

// Raises the soft limit on open files to the hard limit, so that walks, watches and worker
// threads holding directory handles do not run out of descriptors. Returns the soft limit now in force.
Result<uint64_t> raise_open_file_limit();

}  // namespace larkspan::platform
