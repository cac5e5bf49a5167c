#pragma once
// Where the program keeps its index: LARKSPAN_DATA when set and not empty (the folder itself), else
// "Larkspan" in the XDG data home ($XDG_DATA_HOME, else $HOME/.local/share).

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/unique_fd.hpp"
#include "records/error.hpp"

namespace larkspan::ui::shell {

// Looks up one environment variable; nothing when it is not set.
using Environment = std::function<std::optional<std::string>(const char* name)>;

Environment process_environment();

// The data directory the environment names; fails when it names none.
Result<std::filesystem::path> choose_data_dir(const Environment& environment);

// Chooses the data directory and creates it (mode 0700 for each folder made).
Result<std::filesystem::path> prepare_data_dir(const Environment& environment);

// The data directory taken by this process: its lock is held while this lives.
struct HeldDataDir {
  std::filesystem::path dir;
  platform::UniqueFd lock;
};

// Checks the data directory and the program's own folders in it (no link, the running user's, not
// writable by group or others) and takes its lock, so that one program at a time uses it; fails
// naming the folder, or saying that another Larkspan uses it.
Result<HeldDataDir> hold_data_dir(const std::filesystem::path& dir);

// Checks the index file in the data directory (a damaged one is moved aside and a fresh one made) and
// returns what the user must be told about it.
Result<std::vector<std::string>> prepare_index(const std::filesystem::path& index_path);

}  // namespace larkspan::ui::shell
