#pragma once
// Where the program keeps its index: LARKSPAN_DATA when set and not empty (the folder itself), else
// "Larkspan" in the XDG data home ($XDG_DATA_HOME, else $HOME/.local/share).

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "records/error.hpp"

namespace larkspan::ui::shell {

// Looks up one environment variable; nothing when it is not set.
using Environment = std::function<std::optional<std::string>(const char* name)>;

Environment process_environment();

// The data directory the environment names; fails when it names none.
Result<std::filesystem::path> choose_data_dir(const Environment& environment);

// Chooses the data directory and creates it (mode 0700 for each folder made).
Result<std::filesystem::path> prepare_data_dir(const Environment& environment);

}  // namespace larkspan::ui::shell
