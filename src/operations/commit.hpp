#pragma once
// The only way a result reaches its target (a rename that never replaces anything and returns after
// the change is on disk) and the only permanent deletion (of the program's own staging folders).

#include <filesystem>

#include "records/error.hpp"

namespace larkspan::operations {

// Renames `source` to `target` unless something occupies `target`; nothing is ever replaced.
Status commit_rename(const std::filesystem::path& source, const std::filesystem::path& target);

// Removes a staging folder ".larkspan-….partial" with everything in it, after a survey finds no link
// (and no other file system) inside it. Any other folder is refused and nothing is removed.
Status remove_temp_dir(const std::filesystem::path& path);

}  // namespace larkspan::operations
