#pragma once
// Shared run-locks on a world's lock file, as the game sees them. The game's Java runtime takes
// fcntl record locks, so the lock here is an fcntl lock too (a whole-file lock via flock would not
// be seen by it): an open-file-description lock, which belongs to the descriptor rather than to the
// process and therefore ends exactly when the descriptor holding it is closed. On this system an
// open or locked file does not stop its folder from being renamed, so callers keep the descriptor
// (and with it the lock) until the work on the world is over.

#include <filesystem>

#include "platform/unique_fd.hpp"
#include "records/error.hpp"

namespace larkspan::platform {

// Opens an existing regular file for reading only, without following a link at its last component
// and without blocking. Anything but a regular file is refused before it is opened (a FIFO or a
// device is never opened): a folder with EISDIR, anything else with "不是普通文件或目录".
Result<UniqueFd> open_lock_file(const std::filesystem::path& path);

// Takes a shared lock from offset 0 to the end of the file however long it grows, without waiting.
// Returns false when someone else (another process, or another open of the same file) holds a
// conflicting lock on any part of the file; other failures are errors.
Result<bool> try_lock_shared_whole(int fd);

}  // namespace larkspan::platform
