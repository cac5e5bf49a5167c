// The link guard and the checked directory open.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "paths/paths.hpp"
#include "platform/open_no_links.hpp"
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

// The canonical form of an absolute path without NUL or "..", read from its text alone: its names
// joined. Nothing for any other path.
std::optional<std::filesystem::path> plain_canonical(const std::string& given) {
  if (given.empty() || given.front() != '/' || given.find('\0') != std::string::npos) return std::nullopt;
  const std::vector<std::string_view> names = names_of(given);
  std::string canonical;
  canonical.reserve(given.size());
  for (std::string_view name : names) {
    if (name == "..") return std::nullopt;
    canonical.push_back('/');
    canonical.append(name);
  }
  if (canonical.empty()) canonical = "/";
  return std::filesystem::path(std::move(canonical));
}

// The common case in one system call: a plain absolute path that the kernel resolves with links
// refused anywhere on the way passes every step of the walk below, and its canonical form is then
// just its names joined. Nothing when the kernel cannot answer or the path fails in any way: the walk
// then runs and names the exact component.
std::optional<std::filesystem::path> quick_check(const std::string& given) {
  std::optional<std::filesystem::path> canonical = plain_canonical(given);
  if (!canonical) return std::nullopt;
  Result<std::optional<platform::UniqueFd>> opened = platform::open_no_links(given, platform::OpenPurpose::Check);
  if (!opened || !*opened) return std::nullopt;
  return canonical;
}

}  // namespace

Result<std::filesystem::path> guard_no_links(const std::filesystem::path& path) {
  const std::string& given = path.native();
  if (given.empty() || given.front() != '/') {
    return Error("请选择绝对路径：" + platform::shown_path(path));
  }
  if (auto canonical = quick_check(given)) return std::move(*canonical);
  return guard_no_links_by_walk(path);
}

Result<std::filesystem::path> guard_no_links_by_walk(const std::filesystem::path& path) {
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

Result<std::optional<GuardedFile>> open_guarded_file(const std::filesystem::path& path) {
  std::optional<std::filesystem::path> canonical = plain_canonical(path.native());
  if (!canonical) return std::optional<GuardedFile>();
  Result<std::optional<platform::UniqueFd>> opened = platform::open_no_links(path, platform::OpenPurpose::Read);
  if (!opened) return opened.error();
  if (!*opened) return std::optional<GuardedFile>();
  return std::optional<GuardedFile>(GuardedFile{std::move(**opened), std::move(*canonical)});
}

}  // namespace larkspan::paths
