#include "paths/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "paths/paths.hpp"
#include "platform/os_error.hpp"
#include "platform/path_text.hpp"
#include "platform/unique_fd.hpp"

namespace larkspan::files {

namespace {

constexpr size_t kChunk = 64 * 1024;

Error too_large(const std::filesystem::path& shown_path) {
  return Error("文件超出元数据读取上限：" + platform::shown_path(shown_path));
}

}  // namespace

Result<std::string> read_capped_fd(int fd, uint64_t cap, const std::filesystem::path& shown_path) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return platform::last_os_error();
  if (S_ISDIR(st.st_mode)) return platform::os_error(EISDIR);
  // A FIFO, socket or device could block or never end: only regular files are read.
  if (!S_ISREG(st.st_mode)) return Error("不是普通文件或目录");
  const uint64_t size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
  if (size > cap) return too_large(shown_path);

  // One byte past the cap is enough to tell that the file grew while it was read.
  const uint64_t limit = cap == std::numeric_limits<uint64_t>::max() ? cap : cap + 1;
  std::string bytes;
  bytes.reserve(static_cast<size_t>(size));
  uint64_t total = 0;
  while (total < limit) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(limit - total, kChunk));
    bytes.resize(static_cast<size_t>(total) + want);
    ssize_t got;
    do {
      got = ::read(fd, bytes.data() + total, want);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return platform::last_os_error();
    if (got == 0) break;
    total += static_cast<uint64_t>(got);
  }
  bytes.resize(static_cast<size_t>(total));
  if (total > cap) return Error("文件超出元数据读取上限");
  return bytes;
}

namespace {

// Runs the link guard and opens the file for reading.
Result<platform::UniqueFd> open_guarded_for_reading(const std::filesystem::path& path) {
  // Mostly the guard and the open are one call to the kernel.
  Result<std::optional<paths::GuardedFile>> quick = paths::open_guarded_file(path);
  if (quick && *quick) return std::move((*quick)->file);
  // The kernel could not do it in one call, or refused: the walk gives the refusal its exact text.
  Result<std::filesystem::path> resolved = paths::guard_no_links_by_walk(path);
  if (!resolved) return resolved.error();
  // The guard passes what the one-call open refused for another reason (a denied access, say).
  if (!quick) return quick.error();
  // O_NONBLOCK: should the path have become a FIFO since the guard, opening it must not wait for a writer.
  platform::UniqueFd fd;
  int raw;
  do {
    raw = ::open(resolved->c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (raw < 0 && errno == EINTR);
  if (raw < 0) return platform::last_os_error();
  fd.reset(raw);
  return fd;
}

}  // namespace

Result<std::string> read_capped(const std::filesystem::path& path, uint64_t cap) {
  Result<platform::UniqueFd> fd = open_guarded_for_reading(path);
  if (!fd) return fd.error();
  return read_capped_fd(fd->get(), cap, path);
}

Result<std::string> read_head(const std::filesystem::path& path, std::size_t count) {
  Result<platform::UniqueFd> fd = open_guarded_for_reading(path);
  if (!fd) return fd.error();
  struct stat st {};
  if (::fstat(fd->get(), &st) != 0) return platform::last_os_error();
  if (S_ISDIR(st.st_mode)) return platform::os_error(EISDIR);
  if (!S_ISREG(st.st_mode)) return Error("不是普通文件或目录");
  std::string bytes(count, '\0');
  std::size_t total = 0;
  while (total < count) {
    ssize_t got;
    do {
      got = ::read(fd->get(), bytes.data() + total, count - total);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return platform::last_os_error();
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
  }
  bytes.resize(total);
  return bytes;
}

}  // namespace larkspan::files
