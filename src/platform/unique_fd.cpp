#include "platform/unique_fd.hpp"

#include <unistd.h>

namespace larkspan::platform {

void UniqueFd::reset(int fd) {
  int old = std::exchange(fd_, fd);
  // close() must not be retried on EINTR on Linux: the descriptor is already gone.
  if (old >= 0) ::close(old);
}

}  // namespace larkspan::platform
