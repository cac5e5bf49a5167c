// The link guard and the checked directory open.

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "paths/paths.hpp"
#include "platform/os_error.hpp"
#include "platform/path_text.hpp"

namespace larkspan::paths {

namespace {

struct FreeDeleter {
  void operator()(char* p) const { std::free(p); }
};

// The names of an absolute path: empty components and "." dropped, everything else kept in order.
std::vector<std::string_view> names_of(std::string_view text) {
  std::vector<std::string_view> names;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('/', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view name = text.substr(start, end - start);
    if (!name.empty() && name != ".") names.push_back(name);
    start = end + 1;
  }
  return names;
}

}  // namespace

Result<std::filesystem::path> guard_no_links(const std::filesystem::path& path) {
  const std::string& given = path.native();
  if (given.empty() || given.front() != '/') {
    return Error("请选择绝对路径：" + platform::shown_path(path));
  }

  // The root is taken without a check; then every name, nearest the root first.
  std::string built = "/";
  for (std::string_view name : names_of(given)) {
    if (name == "..") return Error("路径不能含有 ..：" + platform::shown_path(path));
    if (built.size() > 1) built.push_back('/');
    built.append(name);
    // A NUL would cut the name short for the system and check another path than the one given.
    if (name.find('\0') != std::string_view::npos) {
      return Error("路径不可访问：" + platform::lossy_utf8(built), platform::os_error(EINVAL));
    }
    struct stat st {};
    if (::lstat(built.c_str(), &st) != 0) {
      return Error("路径不可访问：" + platform::lossy_utf8(built), platform::last_os_error());
    }
    if (S_ISLNK(st.st_mode)) return Error("默认不跟随符号链接或重解析点：" + platform::lossy_utf8(built));
  }

  std::unique_ptr<char, FreeDeleter> resolved(::realpath(given.c_str(), nullptr));
  if (!resolved) return Error("无法解析路径：" + platform::shown_path(path), platform::last_os_error());
  return std::filesystem::path(resolved.get());
}

Result<platform::DirHandle> open_dir_checked(const std::filesystem::path& path) {
  if (path.native().find('\0') != std::string::npos) return platform::os_error(EINVAL);
  return platform::DirHandle::open(path);
}

}  // namespace larkspan::paths
