/*
 * Sets permission bits through an already open descriptor, so no path is looked up again.
 */
#include "platform/file_mode.hpp"

#include <sys/stat.h>

#include "platform/os_error.hpp"

namespace larkspan::platform {

Status set_file_mode(int fd, mode_t mode) {
  if (::fchmod(fd, mode) != 0) return last_os_error();
  return {};
}

}  // namespace larkspan::platform
