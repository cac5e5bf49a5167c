/*
 * Wraps lstat, fstat and read as calls that return a Result; path and handle metadata go through
 * one conversion, so their fields can be compared directly.
 */
#include "duplicates/file_probe.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os_error.hpp"

namespace larkspan::duplicates {

namespace {

FileMeta meta_from(const struct stat& st) {
  FileMeta meta;
  meta.is_dir = S_ISDIR(st.st_mode);
  meta.is_link = S_ISLNK(st.st_mode);
  meta.is_regular = S_ISREG(st.st_mode);
  // st_size is signed; a negative value becomes 0 instead of a huge unsigned number.
  meta.size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
  meta.mtime_sec = st.st_mtim.tv_sec;
  meta.mtime_nsec = st.st_mtim.tv_nsec;
  meta.device = static_cast<uint64_t>(st.st_dev);
  meta.inode = static_cast<uint64_t>(st.st_ino);
  return meta;
}

}  // namespace

Result<FileMeta> path_meta(const std::filesystem::path& path) {
  // c_str() is read only up to the first NUL, so lstat would examine a shorter path than the one
  // given.
  if (path.native().find('\0') != std::string::npos) return platform::os_error(EINVAL);
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return platform::last_os_error();
  return meta_from(st);
}

Result<FileMeta> handle_meta(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return platform::last_os_error();
  return meta_from(st);
}

Result<size_t> read_some(int fd, std::span<std::byte> buffer) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n >= 0) return static_cast<size_t>(n);
    // A signal interrupted the call before it read anything, so the read is simply started again.
    if (errno == EINTR) continue;
    if (errno == EPIPE) return size_t{0};
    return platform::last_os_error();
  }
}

}  // namespace larkspan::duplicates
