#pragma once
// Opening a path with the kernel refusing links on the whole way, in one system call.

#include <filesystem>
#include <optional>

#include "platform/unique_fd.hpp"
#include "records/error.hpp"

namespace larkspan::platform {

enum class OpenPurpose {
  Check,  // a reference only (O_PATH): nothing is read, nothing is opened for real
  Read,   // for reading, never blocking on a FIFO or device and never taking a terminal
};

// Opens `path` with a symbolic link anywhere on the way refused by the kernel (openat2 with
// RESOLVE_NO_SYMLINKS), the last component included. Nothing when this kernel cannot do that (the
// call is missing or filtered): the caller then checks the path component by component. A failure
// carries the system error (ELOOP for a link).
Result<std::optional<UniqueFd>> open_no_links(const std::filesystem::path& path, OpenPurpose purpose);

}  // namespace larkspan::platform
