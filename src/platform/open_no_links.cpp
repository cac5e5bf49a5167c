#include "platform/open_no_links.hpp"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(SYS_openat2)
#include <linux/openat2.h>
#endif

#include <cerrno>

#include "platform/os_error.hpp"

namespace larkspan::platform {

Result<std::optional<UniqueFd>> open_no_links(const std::filesystem::path& path, OpenPurpose purpose) {
#if defined(SYS_openat2)
  open_how how{};
  // Not O_NOFOLLOW with O_PATH: the two together would hand back a reference to a link at the end
  // instead of refusing it.
  how.flags = purpose == OpenPurpose::Check ? (O_PATH | O_CLOEXEC)
                                            : (O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  how.resolve = RESOLVE_NO_SYMLINKS;
  for (;;) {
    const long fd = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
    if (fd >= 0) return std::optional<UniqueFd>(UniqueFd(static_cast<int>(fd)));
    const int error = errno;
    if (error == EINTR) continue;
    // Missing (ENOSYS), refused by a filter (EPERM) or not understood (E2BIG, EINVAL for flags).
    if (error == ENOSYS || error == EPERM || error == E2BIG) return std::optional<UniqueFd>();
    return os_error(error);
  }
#else
  (void)path;
  (void)purpose;
  return std::optional<UniqueFd>();
#endif
}

}  // namespace larkspan::platform
