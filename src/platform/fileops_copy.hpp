#pragma once
// The file-level steps of a verified copy: new directories and new files that never replace
// anything, complete writes, flushes, the copied modification time, and the removal of the
// program's own staging trees. Names are single components below an open directory, so no link
// on the way can redirect a step.

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "platform/dir_handle.hpp"
#include "platform/unique_fd.hpp"
#include "records/error.hpp"

namespace larkspan::platform {

// Creates the directory `name` below `dir_fd`, private to its owner (0700) until the caller gives
// it its final permission bits; an existing entry of that name fails (EEXIST).
Status make_new_directory(int dir_fd, std::string_view name);
// The same for a full path: its parent is opened without following links.
Status make_new_directory(const std::filesystem::path& path);

// Creates a new regular file `name` below `dir_fd`, opened for writing; an existing entry (a dangling
// link included) fails.
Result<UniqueFd> create_new_file(int dir_fd, std::string_view name);

// Reads up to `size` bytes; 0 at the end of the file.
Result<std::size_t> read_some(int fd, char* buffer, std::size_t size);
// Writes all bytes (partial writes and interruptions are continued).
Status write_all(int fd, std::string_view bytes);
// Flushes the file's data and metadata to disk.
Status sync_file(int fd);
// Closes a file that was written, reporting a failing close (a delayed write error) instead of
// dropping it; `fd` is closed either way.
Status close_written(UniqueFd& fd);
// Gives the open file or directory exactly the permission bits `mode` (the umask plays no part).
Status set_permissions(int fd, mode_t mode);
// Sets only the modification time (the access time is left alone).
Status set_modified_time(int fd, const struct timespec& modified);
// The file's own metadata.
Result<struct stat> stat_fd(int fd);

// Removes the entry `name` below `dir` and everything in it, permanently, without following a link
// and without entering another file system (such an entry is refused as a link inside the staging
// tree, "临时目录出现链接，保留供检查", which stops the removal). A directory of the tree that its
// owner may not write or search is opened up for its owner first, so that read-only copies go too.
Status remove_tree(const DirHandle& dir, std::string_view name);

}  // namespace larkspan::platform
