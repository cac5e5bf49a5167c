#pragma once
// An open directory that walks go through: every name below it is opened or read relative to the
// descriptor (openat/fstatat without following links), so a directory swapped for a link or moved
// elsewhere after it was opened cannot redirect the walk.

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/stat_pool.hpp"
#include "platform/unique_fd.hpp"
#include "records/error.hpp"

namespace larkspan::platform {

enum class EntryType {
  File,
  Directory,
  Symlink,
  Other,  // FIFO, socket, device
};

struct FileStat {
  EntryType type = EntryType::Other;
  uint64_t size = 0;
  std::optional<int64_t> mtime_ms;  // absent for a time before 1970
  uint64_t dev = 0;
  uint64_t ino = 0;
};

// A regular file opened for reading, with its metadata as read through the descriptor.
struct OpenedFile {
  UniqueFd fd;
  FileStat stat;
};

struct DirEntry {
  std::string name;  // raw bytes of the name
  FileStat stat;
};

// The metadata of a stat record (as read with lstat/fstatat(AT_SYMLINK_NOFOLLOW)).
FileStat file_stat_from(const struct stat& st);

class DirHandle {
 public:
  // Opens a directory by path in one open, for both the checks and the listing: refuses a link
  // (also one named with a trailing "/" or "/.") or anything but a directory with
  // "目录不可访问或已经变为链接：{path}"; a failing open gives the bare system error.
  // This is the platform's half of paths::open_dir_checked; callers use that.
  static Result<DirHandle> open(const std::filesystem::path& path);

  DirHandle(DirHandle&&) noexcept = default;
  DirHandle& operator=(DirHandle&&) noexcept = default;

  // The entries of the directory, "." and ".." omitted, each with its own metadata (links not followed).
  // An entry that vanishes between listing and reading its metadata is left out. With a pool, the
  // metadata of a long listing is read on its threads; the result is the same. Reads through the
  // handle's own descriptor, from the start each time; listings on several threads take turns.
  Result<std::vector<DirEntry>> list(StatPool* pool = nullptr) const;

  // Opens a child directory; a link or a non-directory is refused like open().
  Result<DirHandle> open_dir(std::string_view name) const;

  // Opens a child file for reading (O_NOFOLLOW|O_NONBLOCK); anything but a regular file is refused,
  // so a FIFO never blocks the caller. A link gives "默认不跟随符号链接或重解析点：{path}".
  Result<UniqueFd> open_file(std::string_view name) const;
  // The same, with the metadata of the opened file, read through its descriptor while checking it.
  Result<OpenedFile> open_file_with_stat(std::string_view name) const;

  // Metadata of a child, not following links.
  Result<FileStat> stat(std::string_view name) const;
  // Metadata of the directory itself.
  Result<FileStat> stat_self() const;

  int fd() const { return fd_.get(); }
  // The path this handle was opened under (for messages; the descriptor is what counts).
  const std::filesystem::path& path() const { return path_; }

 private:
  DirHandle(UniqueFd fd, std::filesystem::path path)
      : fd_(std::move(fd)), path_(std::move(path)), read_position_(std::make_unique<std::mutex>()) {}

  UniqueFd fd_;
  std::filesystem::path path_;
  // Guards the descriptor's read position while a listing runs.
  std::unique_ptr<std::mutex> read_position_;
};

// The metadata of `path` itself, a final link reported as a link and not followed (also when the
// path ends in "/" or "/."). Names on the way need search permission only: the parent folder is not
// opened, so a folder that can be passed through but not listed does not hide what lies below it.
// Links on the way are resolved like in any lookup; callers that must refuse them run the link
// guard first.
Result<FileStat> stat_no_follow(const std::filesystem::path& path);

// Message for a directory that is not one any more, or has become a link.
Error not_a_directory_error(const std::filesystem::path& path);

}  // namespace larkspan::platform
