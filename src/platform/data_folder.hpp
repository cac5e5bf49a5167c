#pragma once
// The program's own data folder: checked before anything in it is used, held by one running program
// at a time, and holding files for its owner alone.
//
// The folder holds the index and the launch-script copies the program runs later, so a folder that a
// link leads to, that belongs to another user, or that others may write is refused: whoever controls
// it controls what the program executes and reads back.

#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/unique_fd.hpp"
#include "records/error.hpp"

namespace larkspan::platform {

// Refuses `dir` when it names a link, also one given with a trailing "/" or "/." and one whose target
// does not exist; run before anything is made there. A missing path passes.
Status refuse_linked_data_folder(const std::filesystem::path& dir);

// Refuses `dir` (named as given: a trailing "/" or "/." does not look through a link) when it is a link, not a folder,
// not owned by the user running the program, or writable by group or others; then the same for each of the given
// sub-folders that exists. Each refusal names the folder.
Status check_data_folder(const std::filesystem::path& dir, const std::vector<std::string_view>& own_subfolders);

// The name of the lock file in the data folder.
inline constexpr std::string_view kDataFolderLockName = "larkspan.lock";

// Takes the data folder for this process: an exclusive advisory lock (flock) on its lock file, held
// while the returned descriptor is open (it is closed on exec, so a started program never keeps it).
// Fails with "另一个 Larkspan 正在使用此数据目录：{dir}" when another process holds it; a lock file
// that exists but cannot be opened, or a folder in which none can be made, is named as such.
Result<UniqueFd> lock_data_folder(const std::filesystem::path& dir);

// Makes the file at `path` its owner's alone (mode 0600), creating it empty when missing; a link or
// anything but a regular file is refused.
Status make_private_file(const std::filesystem::path& path);

// Sets mode 0600 on the file at `path` when it exists (a link or anything but a regular file is left
// alone); for files that another component creates, such as the index's journal files.
Status keep_file_private(const std::filesystem::path& path);

}  // namespace larkspan::platform
