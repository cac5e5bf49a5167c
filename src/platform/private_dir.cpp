#include "platform/private_dir.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "platform/os_error.hpp"

namespace larkspan::platform {

namespace {

bool is_existing_directory(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool entry_exists(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

Status create_private_dirs(const std::filesystem::path& dir) {
  if (dir.empty()) return Error("目录路径为空");
  // Walk up to the first entry that exists, then make the missing folders top down (a file in the
  // way then fails with the name of the folder that could not be made inside it).
  std::vector<std::filesystem::path> missing;
  for (std::filesystem::path at = dir.lexically_normal(); !at.empty(); at = at.parent_path()) {
    if (at.filename().empty() && at.has_parent_path() && at != at.root_path()) continue;  // a trailing slash
    if (entry_exists(at)) break;
    missing.push_back(at);
    if (at == at.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0700) == 0) {
      // The umask may have taken bits the owner needs (then the folder cannot even be opened to
      // change them): the folder is set to exactly the owner's.
      if (::chmod(it->c_str(), 0700) != 0) return Error("无法创建目录：" + it->string(), last_os_error());
      continue;
    }
    const int error = errno;
    if (error == EEXIST && is_existing_directory(*it)) continue;  // made meanwhile by someone else
    return Error("无法创建目录：" + it->string(), os_error(error));
  }
  return {};
}

}  // namespace larkspan::platform
