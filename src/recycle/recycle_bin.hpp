#pragma once
// Removing anything in the file operations means moving it to the Recycle Bin, never deleting it.
// Here the Recycle Bin is the desktop's trash on the item's own device (platform/fileops_trash.hpp):
// one rename into the trash after its restore information is on disk. Only regular files and
// folders on a local, fixed file system are recycled; where no trash on the item's device can be
// used, nothing is done and the call fails.
//
// Tests can fail the rename into the trash through the FaultStep::Trash seam of
// platform/fileops_fault.hpp (one step per attempt).

#include <atomic>
#include <filesystem>
#include <vector>

#include "platform/fileops_trash.hpp"
#include "records/error.hpp"

namespace larkspan::recycle {

// Moves the file or folder at `path` to the trash of the user running the program (XDG_DATA_HOME or
// HOME, read at each call) and returns where it went. The cancel flag is read once, before anything
// is done. Once the item is in the trash the call succeeds; a flush that fails after the move is
// returned with it (TrashedItem::unflushed).
Result<platform::TrashedItem> move_to_recycle_bin(const std::filesystem::path& path, const std::atomic<bool>& cancel);

// The same with the user's trash places given; returns where the item went.
Result<platform::TrashedItem> move_to_recycle_bin(const std::filesystem::path& path, const std::atomic<bool>& cancel,
                                                  const platform::TrashPlaces& places);

// Removes what recycles killed on the way left in the user's trashes that exist (the home trash and
// the trashes of the devices holding `folders`), so that no other trash client sees a draft or an
// entry without its item. Creates nothing; best effort.
void tidy_recycle_leftovers(const std::vector<std::filesystem::path>& folders, const platform::TrashPlaces& places);
// The same for the user running the program (XDG_DATA_HOME or HOME).
void tidy_recycle_leftovers(const std::vector<std::filesystem::path>& folders);

}  // namespace larkspan::recycle
