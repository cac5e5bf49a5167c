#pragma once
// Whole reads of files the program did not write, never beyond a cap the caller names.

#include <cstdint>
#include <filesystem>
#include <string>

#include "records/error.hpp"

namespace larkspan::files {

// Runs the link guard, then reads the regular file whole. A file above `cap` bytes fails with
// "文件超出元数据读取上限：{}" before a byte is read; one that grows past the cap while being read
// fails with "文件超出元数据读取上限". A FIFO, device or directory is refused without blocking.
Result<std::string> read_capped(const std::filesystem::path& path, uint64_t cap);

// Runs the link guard, then reads at most the first `count` bytes of the regular file.
Result<std::string> read_head(const std::filesystem::path& path, std::size_t count);

// The same read on a file already opened (e.g. through platform::DirHandle::open_file); the
// descriptor stays the caller's. `shown_path` names the file in the size message.
Result<std::string> read_capped_fd(int fd, uint64_t cap, const std::filesystem::path& shown_path);

}  // namespace larkspan::files
