#pragma once
// Local adapter for the duplicate finder: full-precision metadata of a path or an open file and
// chunked reads. (The platform layer's FileStat keeps whole milliseconds only and it has no chunked
// read; the finder needs the exact modification time to notice a rewrite of unchanged size.)

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

#include "records/error.hpp"

namespace larkspan::duplicates {

struct FileMeta {
  bool is_dir = false;
  bool is_link = false;
  bool is_regular = false;
  uint64_t size = 0;
  int64_t mtime_sec = 0;
  int64_t mtime_nsec = 0;
  // The file itself: two names (hard links) of one file share these.
  uint64_t device = 0;
  uint64_t inode = 0;

  bool same_time(const FileMeta& other) const { return mtime_sec == other.mtime_sec && mtime_nsec == other.mtime_nsec; }
};

// The path's own metadata; a link at the end is not followed.
Result<FileMeta> path_meta(const std::filesystem::path& path);
// The metadata of an open file.
Result<FileMeta> handle_meta(int fd);
// One read at the current position of at most buffer.size() bytes; 0 at the end of the file.
Result<size_t> read_some(int fd, std::span<std::byte> buffer);

}  // namespace larkspan::duplicates
