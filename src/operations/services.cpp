/*
 * Connects the real world locks and Recycle Bin to the function slots a run calls, reducing the
 * bin's result to a trash path and notes.
 */
#include "operations/services.hpp"

#include "recycle/recycle_bin.hpp"
#include "recycle/world_locks.hpp"

namespace larkspan::operations {

RunServices default_run_services() {
  RunServices services;
  services.lock_worlds = [](const std::vector<records::Unit>& units) -> Result<WorldLocks> { return lock_worlds(units); };
  services.move_to_recycle_bin = [](const std::filesystem::path& path,
                                    const std::atomic<bool>& cancel) -> Result<Recycled> {
    Result<platform::TrashedItem> moved = recycle::move_to_recycle_bin(path, cancel);
    if (!moved) return moved.error();
    Recycled recycled{moved->files_path, {}};
    // The item has already moved, so a failed flush becomes a note and not an error.
    if (moved->unflushed) recycled.notes.push_back(*moved->unflushed);
    return recycled;
  };
  return services;
}

}  // namespace larkspan::operations
