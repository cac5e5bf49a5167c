#pragma once
// World locks for the file operations: a shared lock over the whole "session.lock" of every world
// that the units touch, so that no world open in the game is copied, moved, renamed, backed up or
// recycled, and the game cannot open a world while it is worked on.
//
// Each returned descriptor holds its world's lock (platform/fileops_lock.hpp) until it is closed:
// the vector is the RAII holder. Unlike on Windows, a folder whose files are open can be renamed
// here, so callers may keep the locks through the rename and the recycle of the world.

#include <vector>

#include "platform/unique_fd.hpp"
#include "records/error.hpp"
#include "records/operation.hpp"

namespace larkspan::operations {

// Locks every world the units touch, in the order found, each lock file once; never waits. A world
// without "session.lock" needs no lock. On failure no lock is held.
Result<std::vector<platform::UniqueFd>> lock_worlds(const std::vector<records::Unit>& units);

}  // namespace larkspan::operations
