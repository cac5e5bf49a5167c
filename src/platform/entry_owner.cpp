/*
 * Reads an entry's owner and write bits with lstat, a link's text with readlink, and the process's
 * effective user id. The functions share no state.
 */
#include "platform/entry_owner.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/os_error.hpp"

namespace larkspan::platform {

Result<EntryOwner> entry_owner(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return last_os_error();
  return EntryOwner{file_stat_from(st).type, static_cast<uint32_t>(st.st_uid), (st.st_mode & S_IWOTH) != 0,
                    (st.st_mode & S_ISVTX) != 0};
}

Result<std::filesystem::path> link_text(const std::filesystem::path& path) {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
    // readlink adds no terminator and cuts silently: a 256-byte text fills the first buffer and is
    // read again with 512.
    if (length < 0) return last_os_error();
    // A text that fills the buffer may have been cut short: read again with more room.
    if (static_cast<size_t>(length) < buffer.size()) {
      buffer.resize(static_cast<size_t>(length));
      return std::filesystem::path(std::move(buffer));
    }
    // Doubling from 256 ends here: a text that fills 65536 bytes is given up.
    if (buffer.size() >= 65536) return os_error(ENAMETOOLONG);
    buffer.resize(buffer.size() * 2);
  }
}

uint32_t running_user() { return static_cast<uint32_t>(::geteuid()); }

}  // namespace larkspan::platform
