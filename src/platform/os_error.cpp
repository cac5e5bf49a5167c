#include "platform/os_error.hpp"

#include <cerrno>
#include <cstring>
#include <string>

namespace larkspan::platform {

Error os_error(int errno_value) {
  char buffer[256];
  // The GNU strerror_r returns the text, which may or may not live in the buffer; it is thread-safe.
  const char* text = ::strerror_r(errno_value, buffer, sizeof buffer);
  std::string message = text != nullptr ? text : "Unknown error";
  message += " (os error " + std::to_string(errno_value) + ")";
  return Error(std::move(message));
}

Error last_os_error() { return os_error(errno); }

}  // namespace larkspan::platform
