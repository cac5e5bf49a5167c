#pragma once
// A system error as an error value: the system's text followed by " (os error N)".

#include "records/error.hpp"

namespace larkspan::platform {

Error os_error(int errno_value);

// os_error(errno) for the error of the call that just failed.
Error last_os_error();

}  // namespace larkspan::platform
