#pragma once
// What a guarded path names on disk, read without following a link.

#include <filesystem>

namespace larkspan::launchers {

// A regular file (not a directory, not a link, not a device or FIFO). False when its metadata
// cannot be read.
bool is_plain_file(const std::filesystem::path& path);

// A directory that is not a link. False when its metadata cannot be read.
bool is_plain_directory(const std::filesystem::path& path);

}  // namespace larkspan::launchers
