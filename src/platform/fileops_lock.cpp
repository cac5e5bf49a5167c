#include "platform/fileops_lock.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/os_error.hpp"

namespace larkspan::platform {

Result<UniqueFd> open_lock_file(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return last_os_error();
  if (S_ISDIR(st.st_mode)) return os_error(EISDIR);
  if (S_ISLNK(st.st_mode)) return os_error(ELOOP);
  if (!S_ISREG(st.st_mode)) return Error("不是普通文件或目录");

  UniqueFd fd;
  do {
    fd.reset(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  } while (!fd.valid() && errno == EINTR);
  if (!fd.valid()) return last_os_error();
  // The entry may have been swapped between the look and the open.
  if (::fstat(fd.get(), &st) != 0) return last_os_error();
  if (!S_ISREG(st.st_mode)) return Error("不是普通文件或目录");
  return fd;
}

Result<bool> try_lock_shared_whole(int fd) {
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the end of the file, including bytes added later
  lock.l_pid = 0;  // required for open-file-description locks
  int rc;
  do {
    rc = ::fcntl(fd, F_OFD_SETLK, &lock);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) return true;
  if (errno == EAGAIN || errno == EACCES) return false;
  return last_os_error();
}

}  // namespace larkspan::platform
