#include "content/metadata_fs.hpp"

#include <cerrno>

#include "paths/paths.hpp"
#include "platform/os_error.hpp"

namespace larkspan::content {

Result<platform::FileStat> stat_no_follow(const std::filesystem::path& path) {
  const std::filesystem::path name = path.filename();
  if (name.empty()) {
    Result<platform::DirHandle> self = paths::open_dir_checked(path);
    if (!self) return self.error();
    return self->stat_self();
  }
  Result<platform::DirHandle> parent = paths::open_dir_checked(path.parent_path());
  if (!parent) return parent.error();
  return parent->stat(name.native());
}

bool is_not_found(const Error& error) {
  const std::string& message = error.message();
  return message == platform::os_error(ENOENT).message() || message == platform::os_error(ENOTDIR).message();
}

bool is_permission_denied(const Error& error) {
  const std::string& message = error.message();
  return message == platform::os_error(EACCES).message() || message == platform::os_error(EPERM).message();
}

}  // namespace larkspan::content
