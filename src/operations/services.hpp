#pragma once
// The two steps of a run that another part of the program provides: taking the world locks of units
// (shared locks on each touched world's "session.lock", released by closing the handle) and moving a
// path to the Recycle Bin. The run takes them as functions so that the controller wires in the real
// ones and tests can put a failing or recording step in their place.

#include <atomic>
#include <filesystem>
#include <functional>
#include <vector>

#include "platform/unique_fd.hpp"
#include "records/error.hpp"
#include "records/operation.hpp"

namespace larkspan::operations {

// Open handles whose locks end when they are closed.
using WorldLocks = std::vector<platform::UniqueFd>;

// What a step that did its work still has to report: problems met after its result was in place,
// which did not undo it (a staging folder kept for review, a flush that failed after a move).
using Notes = std::vector<Error>;

// Where a recycled item went, and what went wrong after it was there.
struct Recycled {
  std::filesystem::path trash_path;
  Notes notes;
};

struct RunServices {
  // Locks every world the units touch, without waiting; on failure holds no lock.
  std::function<Result<WorldLocks>(const std::vector<records::Unit>&)> lock_worlds;
  // Moves one file or folder to the Recycle Bin; never deletes permanently. Once the item is there
  // the step succeeds, with where it went and what went wrong afterwards as notes.
  std::function<Result<Recycled>(const std::filesystem::path&, const std::atomic<bool>&)> move_to_recycle_bin;
};

}  // namespace larkspan::operations

namespace larkspan::operations {

// The program's own steps: the world locks and the Recycle Bin (the user's trash).
RunServices default_run_services();

}  // namespace larkspan::operations
