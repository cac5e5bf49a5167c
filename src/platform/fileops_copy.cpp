/*
 * Performs the separate steps of a copy on open descriptors and removes a directory tree with its
 * contents. Interrupted opens, reads and writes are repeated, while other system failures are
 * returned to the caller. Writing, flushing and closing also ask fault_due, so a test can make
 * them fail. For removal, remove_tree deals with the top entry and empty_directory works depth
 * first below it, opening one name at a time under its parent's handle and staying on one device.
 */
#include "platform/fileops_copy.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/fileops_fault.hpp"
#include "platform/os_error.hpp"

namespace larkspan::platform {
namespace {

// A mount point inside a staging tree counts as a link: what lies below it is left for review.
constexpr std::string_view kMountInsideText = "临时目录出现链接，保留供检查";

// A NUL inside the name is refused because c_str() would end there: the three bytes a, NUL, b
// would reach the system as the name "a".
bool is_plain_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

// Gives the owner of the directory `name` below `dir` full access to it when it lacks some, so that
// its entries can be removed. A failure is left for the removal itself to report.
void open_up_for_owner(const DirHandle& dir, const std::string& name) {
  struct stat st {};
  if (::fstatat(dir.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) return;
  // Only the owner's bits are added: 0555 becomes 0755, while 0700 or 0755 is left alone.
  if ((st.st_mode & S_IRWXU) == S_IRWXU) return;
  ::fchmodat(dir.fd(), name.c_str(), (st.st_mode & 07777) | S_IRWXU, AT_SYMLINK_NOFOLLOW);
}

// Removes what lies inside `dir` (not `dir` itself).
Status empty_directory(const DirHandle& dir, uint64_t dev) {
  // The whole listing is in memory before the first removal, so unlinking cannot disturb a
  // directory read in progress.
  Result<std::vector<DirEntry>> children = dir.list();
  if (!children) return children.error();
  for (const DirEntry& child : *children) {
    if (child.stat.type == EntryType::Directory) {
      // This test comes before the permission change and the open, so a directory on another
      // device is not altered.
      if (child.stat.dev != dev) return Error(std::string(kMountInsideText));
      open_up_for_owner(dir, child.name);
      Result<DirHandle> sub = dir.open_dir(child.name);
      if (!sub) return sub.error();
      if (Status ok = empty_directory(*sub, dev); !ok) return ok;
      // AT_REMOVEDIR succeeds only on an empty directory, so an entry added after the listing
      // makes the removal fail here instead of being lost.
      if (::unlinkat(dir.fd(), child.name.c_str(), AT_REMOVEDIR) != 0) return last_os_error();
    } else if (::unlinkat(dir.fd(), child.name.c_str(), 0) != 0) {
      return last_os_error();
    }
  }
  return {};
}

}  // namespace

Status make_new_directory(int dir_fd, std::string_view name) {
  if (!is_plain_name(name)) return os_error(EINVAL);
  // A string_view need not end in NUL, which the system call requires, hence the copy.
  const std::string owned(name);
  if (::mkdirat(dir_fd, owned.c_str(), 0700) != 0) return last_os_error();
  return {};
}

Status make_new_directory(const std::filesystem::path& path) {
  if (!path.has_parent_path()) return os_error(EINVAL);
  Result<DirHandle> parent = DirHandle::open(path.parent_path());
  if (!parent) return parent.error();
  // A path ending in a slash has an empty filename, which the name check refuses with EINVAL.
  return make_new_directory(parent->fd(), path.filename().native());
}

Result<UniqueFd> create_new_file(int dir_fd, std::string_view name) {
  if (!is_plain_name(name)) return os_error(EINVAL);
  const std::string owned(name);
  int fd;
  do {
    // O_EXCL makes the create fail on an existing name, and the umask still narrows 0666 until
    // set_permissions is called.
    fd = ::openat(dir_fd, owned.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return last_os_error();
  return UniqueFd(fd);
}

Result<std::size_t> read_some(int fd, char* buffer, std::size_t size) {
  for (;;) {
    ssize_t n = ::read(fd, buffer, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return last_os_error();
  }
}

Status write_all(int fd, std::string_view bytes) {
  // One call counts as one write step however many partial writes it takes, and an empty one is
  // not counted.
  if (!bytes.empty() && fault_due(FaultStep::Write)) return os_error(EIO);
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return last_os_error();
    }
    // If 4 of 10 bytes were taken, the next round offers the remaining 6.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

Status sync_file(int fd) {
  if (fault_due(FaultStep::Flush)) return os_error(EIO);
  if (::fsync(fd) != 0) return last_os_error();
  return {};
}

Status close_written(UniqueFd& fd) {
  // Ownership is given up before the close, so the destructor of `fd` cannot close the same number
  // again after it may have been reused.
  const int raw = fd.release();
  if (raw < 0) return {};
  // The step is counted before the close, but a simulated failure is reported only after it, so
  // the descriptor does not leak.
  const bool fault = fault_due(FaultStep::Close);
  if (::close(raw) != 0) return last_os_error();
  if (fault) return os_error(EIO);
  return {};
}

Status set_permissions(int fd, mode_t mode) {
  if (::fchmod(fd, mode) != 0) return last_os_error();
  return {};
}

Status set_modified_time(int fd, const struct timespec& modified) {
  struct timespec times[2];
  times[0].tv_sec = 0;
  // UTIME_OMIT tells futimens to skip the access time and ignore its tv_sec.
  times[0].tv_nsec = UTIME_OMIT;
  times[1] = modified;
  if (::futimens(fd, times) != 0) return last_os_error();
  return {};
}

Result<struct stat> stat_fd(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return last_os_error();
  return st;
}

Status remove_tree(const DirHandle& dir, std::string_view name) {
  Result<FileStat> self = dir.stat_self();
  if (!self) return self.error();
  Result<FileStat> entry = dir.stat(name);
  if (!entry) return entry.error();
  const std::string owned(name);
  if (entry->type != EntryType::Directory) {
    if (::unlinkat(dir.fd(), owned.c_str(), 0) != 0) return last_os_error();
    return {};
  }
  // The entry is compared with its parent directory, so a mount point at the top of the tree is
  // refused before anything in it is removed.
  if (entry->dev != self->dev) return Error(std::string(kMountInsideText));
  open_up_for_owner(dir, owned);
  Result<DirHandle> sub = dir.open_dir(owned);
  if (!sub) return sub.error();
  if (Status ok = empty_directory(*sub, entry->dev); !ok) return ok;
  if (::unlinkat(dir.fd(), owned.c_str(), AT_REMOVEDIR) != 0) return last_os_error();
  return {};
}

}  // namespace larkspan::platform
