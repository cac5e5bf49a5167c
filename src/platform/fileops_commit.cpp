#include "platform/fileops_commit.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/fileops_fault.hpp"
#include "platform/os_error.hpp"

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

}  // namespace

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
  if (::renameat2(source->parent.fd(), source->name.c_str(), target->parent.fd(), target->name.c_str(),
                  RENAME_NOREPLACE) != 0) {
    const int error = errno;
    if (error == EEXIST) return false;
    // No fallback: a file system that cannot refuse to replace gets no writes at all.
    if (error == EINVAL || error == ENOSYS) return Error(std::string(kNoReplaceUnsupported), os_error(error));
    return os_error(error);
  }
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
