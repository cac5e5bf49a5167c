#pragma once
// Setting the permission bits of a file the program itself made.

#include <sys/types.h>

#include "records/error.hpp"

namespace larkspan::platform {

// Gives the open file exactly the permission bits `mode`. A failure carries the system's error.
Status set_file_mode(int fd, mode_t mode);

}  // namespace larkspan::platform
