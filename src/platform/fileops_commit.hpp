#pragma once
// Commits: a rename inside one file system that never replaces an existing entry and returns only
// after the change is on disk, and the one replacing rename the journal uses for its own records.

#include <filesystem>
#include <string>

#include "platform/dir_handle.hpp"
#include "records/error.hpp"

namespace larkspan::platform {

// Gives `from` the path `to` unless something (even a dangling link) occupies `to`, then flushes both
// parent directories. Returns false when `to` exists; nothing changed then. A move across file
// systems is an error and never becomes a copy. Both parents are opened without following links.
Result<bool> rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// Gives the entry `from_name` of the directory `from_dir` the name `to_name` in `to_dir` unless
// something (even a dangling link) has that name: false then, and nothing changed. Nothing is
// flushed. A file system that cannot rename without replacing (NTFS or exFAT through FUSE) still
// never loses an entry: the new name is claimed first by a call that fails on an existing name — a
// file becomes a second hard link and then loses its old name; a folder, or a file where there are
// no hard links, is renamed over an empty placeholder of its own kind made just before.
Result<bool> rename_entry_no_replace(int from_dir, const std::string& from_name, int to_dir, const std::string& to_name);

// Moves the file `from` onto `to`, replacing a file there, then flushes the directory.
Status replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Flushes the entries of a directory to disk.
Status sync_directory(int dir_fd);

}  // namespace larkspan::platform
