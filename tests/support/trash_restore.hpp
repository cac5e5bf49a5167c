#pragma once
// Runs the desktop's own command-line restore (`trash-restore` from trash-cli) the way a user does:
// in the folder the item was in, reading its numbered list of that folder's trashed items (from the
// home trash and the trash folders of every mounted volume) and answering with the number of the
// wanted one on its standard input.

#include <filesystem>
#include <string>

namespace larkspan::testing {

struct TrashRestoreRun {
  // False when trash-restore could not be started (not installed); `output` then says why.
  bool started = false;
  // The number answered, or -1 when `original` was not in the list (the answer was then empty,
  // which makes trash-restore leave without restoring anything).
  int chosen = -1;
  int exit_status = -1;
  // What it printed, standard output and error together.
  std::string output;
};

// Runs trash-restore in `folder` and picks the first listed item whose original path is `original`.
TrashRestoreRun run_trash_restore(const std::filesystem::path& folder, const std::filesystem::path& original);

}  // namespace larkspan::testing
