#include "platform/fileops_commit.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <utility>

#include "platform/fileops_fault.hpp"
#include "platform/os_error.hpp"
#include "platform/unique_fd.hpp"

namespace larkspan::platform {
namespace {

struct Located {
  DirHandle parent;
  std::string name;
};

Result<Located> locate(const std::filesystem::path& path) {
  const std::filesystem::path name = path.filename();
  const std::string& text = name.native();
  if (text.empty() || text == "." || text == ".." || !path.has_parent_path()) return os_error(EINVAL);
  Result<DirHandle> parent = DirHandle::open(path.parent_path());
  if (!parent) return parent.error();
  return Located{std::move(parent).value(), text};
}

bool same_directory(const DirHandle& a, const DirHandle& b) {
  Result<FileStat> sa = a.stat_self();
  Result<FileStat> sb = b.stat_self();
  return sa && sb && sa->dev == sb->dev && sa->ino == sb->ino;
}

bool same_object(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Renames over a placeholder made at `to_name` with a create that fails on an existing name: an empty
// folder for a folder, an empty file otherwise. The placeholder is removed again when the rename
// fails, unless something else has taken its place meanwhile.
Result<bool> rename_over_placeholder(int from_dir, const std::string& from_name, int to_dir, const std::string& to_name,
                                     bool folder) {
  if (folder) {
    if (::mkdirat(to_dir, to_name.c_str(), 0700) != 0) {
      if (errno == EEXIST) return false;
      return last_os_error();
    }
  } else {
    UniqueFd made(::openat(to_dir, to_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!made.valid()) {
      if (errno == EEXIST) return false;
      return last_os_error();
    }
  }
  struct stat placeholder {};
  if (::fstatat(to_dir, to_name.c_str(), &placeholder, AT_SYMLINK_NOFOLLOW) != 0) return last_os_error();
  if (::renameat(from_dir, from_name.c_str(), to_dir, to_name.c_str()) == 0) return true;
  const int error = errno;
  struct stat now {};
  if (::fstatat(to_dir, to_name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && same_object(now, placeholder)) {
    ::unlinkat(to_dir, to_name.c_str(), folder ? AT_REMOVEDIR : 0);
  }
  return os_error(error);
}

// A file gets the new name as a second hard link and then loses the old one. Absent when the file
// system has no hard links.
std::optional<Result<bool>> relink_file(int from_dir, const std::string& from_name, int to_dir,
                                        const std::string& to_name) {
  if (::linkat(from_dir, from_name.c_str(), to_dir, to_name.c_str(), 0) != 0) {
    const int error = errno;
    if (error == EEXIST) return Result<bool>(false);
    if (error == EPERM || error == EOPNOTSUPP || error == ENOSYS) return std::nullopt;
    return Result<bool>(os_error(error));
  }
  if (::unlinkat(from_dir, from_name.c_str(), 0) != 0) {
    const int error = errno;
    // Back to one name: the file is still whole under its old one.
    ::unlinkat(to_dir, to_name.c_str(), 0);
    return Result<bool>(os_error(error));
  }
  return Result<bool>(true);
}

}  // namespace

Result<bool> rename_entry_no_replace(int from_dir, const std::string& from_name, int to_dir, const std::string& to_name) {
  if (::renameat2(from_dir, from_name.c_str(), to_dir, to_name.c_str(), RENAME_NOREPLACE) == 0) return true;
  const int error = errno;
  if (error == EEXIST) return false;
  if (error != EINVAL && error != ENOSYS) return os_error(error);
  // EINVAL also answers a rename that no file system allows (a folder into itself); the ways below
  // meet the same refusal and then leave nothing behind.
  struct stat source {};
  if (::fstatat(from_dir, from_name.c_str(), &source, AT_SYMLINK_NOFOLLOW) != 0) return last_os_error();
  const bool folder = S_ISDIR(source.st_mode);
  if (!folder) {
    if (std::optional<Result<bool>> relinked = relink_file(from_dir, from_name, to_dir, to_name)) {
      return std::move(*relinked);
    }
  }
  return rename_over_placeholder(from_dir, from_name, to_dir, to_name, folder);
}

Status sync_directory(int dir_fd) {
  if (fault_due(FaultStep::Flush)) return os_error(EIO);
  if (::fsync(dir_fd) != 0) return last_os_error();
  return {};
}

Result<bool> rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  Result<Located> source = locate(from);
  if (!source) return source.error();
  Result<Located> target = locate(to);
  if (!target) return target.error();
  if (fault_due(FaultStep::Rename)) return os_error(EIO);
  Result<bool> renamed = rename_entry_no_replace(source->parent.fd(), source->name, target->parent.fd(), target->name);
  if (!renamed || !*renamed) return renamed;
  if (Status ok = sync_directory(target->parent.fd()); !ok) return ok.error();
  if (!same_directory(source->parent, target->parent)) {
    if (Status ok = sync_directory(source->parent.fd()); !ok) return ok.error();
  }
  return true;
}

Status replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  Result<Located> source = locate(from);
  if (!source) return source.error();
  Result<Located> target = locate(to);
  if (!target) return target.error();
  if (fault_due(FaultStep::Rename)) return os_error(EIO);
  if (::renameat(source->parent.fd(), source->name.c_str(), target->parent.fd(), target->name.c_str()) != 0) {
    return last_os_error();
  }
  return sync_directory(target->parent.fd());
}

}  // namespace larkspan::platform
