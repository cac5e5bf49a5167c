/*
 * Checks a data folder with lstat, locks it through a file inside it, and keeps single files at
 * mode 0600. The link check tolerates a missing folder, while the full check and the lock need it
 * to exist. The functions that handle files open them first and then work on the descriptor, so
 * the type check and the mode change concern the same file even if the path is replaced meanwhile.
 */
#include "platform/data_folder.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/os_error.hpp"
#include "platform/path_text.hpp"

namespace larkspan::platform {

namespace {

namespace fs = std::filesystem;

constexpr mode_t kPrivateFile = 0600;

// The path as given, without the trailing "/" and "/." that would have the system look through a
// final link: "<link>/" names the link itself here.
fs::path as_given(const fs::path& dir) {
  std::string text = dir.native();
  // Both endings are stripped in turn: "data/./" becomes "data/.", then "data/", then "data". The
  // size limits leave "/" and "/." as they are, so the root never turns into an empty path.
  while (text.size() > 1) {
    if (text.back() == '/') {
      text.pop_back();
    } else if (text.size() > 2 && text.ends_with("/.")) {
      text.resize(text.size() - 2);
    } else {
      break;
    }
  }
  return fs::path(text);
}

Status check_one_folder(const fs::path& named) {
  const fs::path dir = as_given(named);
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) return Error("无法读取数据目录：" + shown_path(dir), last_os_error());
  if (S_ISLNK(st.st_mode)) return Error("数据目录或其子目录是链接，已拒绝使用：" + shown_path(dir));
  if (!S_ISDIR(st.st_mode)) return Error("数据目录或其子目录不是文件夹：" + shown_path(dir));
  if (st.st_uid != ::geteuid()) return Error("数据目录或其子目录不属于当前用户，已拒绝使用：" + shown_path(dir));
  // Mode 0775 is refused for its group write bit; 0755 passes.
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return Error("数据目录或其子目录可被其他用户写入，已拒绝使用；请改为仅本人可写（chmod go-w）：" + shown_path(dir));
  }
  return {};
}

}  // namespace

Status refuse_linked_data_folder(const fs::path& dir) {
  const fs::path named = as_given(dir);
  struct stat st {};
  // A failing lstat passes whatever its cause; check_one_folder is the one that reports it.
  if (::lstat(named.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    return Error("数据目录或其子目录是链接，已拒绝使用：" + shown_path(named));
  }
  return {};
}

Status check_data_folder(const fs::path& dir, const std::vector<std::string_view>& own_subfolders) {
  if (Status checked = check_one_folder(dir); !checked) return checked;
  for (std::string_view name : own_subfolders) {
    const fs::path sub = dir / name;
    struct stat st {};
    // Only a missing sub-folder is skipped. Other failures go on to check_one_folder, whose own
    // lstat reports them.
    if (::lstat(sub.c_str(), &st) != 0 && errno == ENOENT) continue;  // made when first needed, privately
    if (Status checked = check_one_folder(sub); !checked) return checked;
  }
  return {};
}

Result<UniqueFd> lock_data_folder(const fs::path& dir) {
  const fs::path path = dir / kDataFolderLockName;
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, kPrivateFile));
  if (!fd.valid()) {
    // Saved first, because the lstat and faccessat calls below overwrite errno.
    const Error cause = last_os_error();
    // Name what failed: an existing lock file that cannot be opened for writing, or a folder in which
    // none can be made.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) return Error("无法打开数据目录的锁文件：" + shown_path(path), cause);
    // AT_EACCESS tests with the effective user id, as open does; by default faccessat would use
    // the real one.
    if (::faccessat(AT_FDCWD, dir.c_str(), W_OK, AT_EACCESS) != 0)
      return Error("数据目录不可写：" + shown_path(dir), last_os_error());
    return Error("无法创建数据目录的锁文件：" + shown_path(path), cause);
  }
  // The mode given to open counts only for a new file, and the umask can narrow it, so the lock
  // file is set explicitly.
  if (::fchmod(fd.get(), kPrivateFile) != 0) return Error("无法设置文件权限：" + shown_path(path), last_os_error());
  // The lock belongs to this open file, so a second open of it is turned away too, even within the
  // same process.
  while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return Error("另一个 Larkspan 正在使用此数据目录：" + shown_path(dir));
    return Error("无法锁定数据目录：" + shown_path(dir), last_os_error());
  }
  return fd;
}

Status make_private_file(const fs::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, kPrivateFile));
  if (!fd.valid()) return Error("无法创建文件：" + shown_path(path), last_os_error());
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return last_os_error();
  if (!S_ISREG(st.st_mode)) return Error("不是普通文件：" + shown_path(path));
  // The mask 07777 also covers setuid, setgid and sticky, so a file with mode 04600 is reset as
  // well.
  if ((st.st_mode & 07777) != kPrivateFile && ::fchmod(fd.get(), kPrivateFile) != 0) {
    return Error("无法设置文件权限：" + shown_path(path), last_os_error());
  }
  return {};
}

Status keep_file_private(const fs::path& path) {
  // O_NONBLOCK keeps the open from hanging on a FIFO without a writer; the type check below then
  // leaves it alone.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd.valid()) {
    // ELOOP is how O_NOFOLLOW reports that the last name is a link.
    if (errno == ENOENT || errno == ELOOP) return {};
    return Error("无法设置文件权限：" + shown_path(path), last_os_error());
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return last_os_error();
  if (!S_ISREG(st.st_mode) || (st.st_mode & 07777) == kPrivateFile) return {};
  if (::fchmod(fd.get(), kPrivateFile) != 0) return Error("无法设置文件权限：" + shown_path(path), last_os_error());
  return {};
}

}  // namespace larkspan::platform
