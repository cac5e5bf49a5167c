#pragma once
// Commits: a rename inside one file system that never replaces an existing entry and returns only
// after the change is on disk, and the one replacing rename the journal uses for its own records.

#include <filesystem>
#include <string_view>

#include "platform/dir_handle.hpp"
#include "records/error.hpp"

namespace larkspan::platform {

// Shown when the file system cannot rename without replacing; writes are then refused.
inline constexpr std::string_view kNoReplaceUnsupported =
    "此版本仅在 Windows 验证了不覆盖提交，其他平台未开放写操作";

// Gives `from` the path `to` unless something (even a dangling link) occupies `to`, then flushes both
// parent directories. Returns false when `to` exists; nothing changed then. A move across file
// systems is an error and never becomes a copy. Both parents are opened without following links.
Result<bool> rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// Moves the file `from` onto `to`, replacing a file there, then flushes the directory.
Status replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Flushes the entries of a directory to disk.
Status sync_directory(int dir_fd);

}  // namespace larkspan::platform
