#pragma once
// Creating the program's own data folder: readable by its owner only.

#include <filesystem>

#include "records/error.hpp"

namespace larkspan::platform {

// Creates `dir` and every missing parent, each with mode 0700 whatever the umask. Folders that exist
// already are left as they are. Fails with the system error naming the folder that could not be made,
// and when `dir` (or a parent) exists as something other than a folder.
Status create_private_dirs(const std::filesystem::path& dir);

}  // namespace larkspan::platform
