#include "launchers/java_program.hpp"

#include <cerrno>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "paths/paths.hpp"
#include "platform/entry_owner.hpp"
#include "platform/os_error.hpp"
#include "platform/path_text.hpp"

namespace larkspan::launchers {
namespace {

namespace fs = std::filesystem;

// The most links followed on one path, as the kernel allows.
constexpr int kMaxLinks = 40;

// The names of a path, empty names and "." dropped, ".." kept.
std::vector<std::string> names_of(const fs::path& path) {
  std::vector<std::string> names;
  for (const fs::path& part : path.relative_path()) {
    if (!part.empty() && part != ".") names.push_back(part.native());
  }
  return names;
}

// An absolute path without NUL and without "..", with its names joined; nothing for any other.
std::optional<fs::path> plain_form(const fs::path& given) {
  const std::string& text = given.native();
  if (text.empty() || text.front() != '/' || text.find('\0') != std::string::npos) return std::nullopt;
  std::string joined;
  for (const std::string& name : names_of(given)) {
    if (name == "..") return std::nullopt;
    joined += '/';
    joined += name;
  }
  return fs::path(joined.empty() ? "/" : joined);
}

std::string child_of(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string parent_of(const std::string& folder) {
  const size_t slash = folder.rfind('/');
  return slash == 0 || slash == std::string::npos ? std::string("/") : folder.substr(0, slash);
}

bool trusted_owner(uint32_t owner) { return owner == 0 || owner == platform::running_user(); }

Error unreachable(const std::string& path, Error cause) {
  return Error("路径不可访问：" + platform::lossy_utf8(path), std::move(cause));
}

Status check_folder(const std::string& path, const platform::EntryOwner& folder) {
  if (!trusted_owner(folder.owner)) {
    return Error("Java 路径上的目录不属于 root 或当前用户：" + platform::lossy_utf8(path));
  }
  if (folder.writable_by_others && !folder.sticky) {
    return Error("Java 路径上的目录可被其他用户写入：" + platform::lossy_utf8(path));
  }
  return {};
}

// Resolves the path name by name from the root, following each link, and checks every link and
// folder met on the way. `met_link` tells whether any link was met, also when the walk fails.
Result<fs::path> follow_trusted_links(const fs::path& path, bool& met_link) {
  std::string resolved = "/";  // a folder, never a link, checked like every folder up to it
  Result<platform::EntryOwner> root = platform::entry_owner(resolved);
  if (!root.ok()) return unreachable(resolved, root.error());
  if (Status checked = check_folder(resolved, *root); !checked.ok()) return checked.error();

  const std::vector<std::string> given = names_of(path);
  std::deque<std::string> pending(given.begin(), given.end());
  int links = 0;
  while (!pending.empty()) {
    const std::string name = std::move(pending.front());
    pending.pop_front();
    if (name == "..") {  // only a link's text brings these
      resolved = parent_of(resolved);
      continue;
    }
    const std::string candidate = child_of(resolved, name);
    Result<platform::EntryOwner> entry = platform::entry_owner(candidate);
    if (!entry.ok()) return unreachable(candidate, entry.error());
    switch (entry->type) {
      case platform::EntryType::Symlink: {
        met_link = true;
        if (!trusted_owner(entry->owner)) {
          return Error("Java 路径上的链接不属于 root 或当前用户：" + platform::lossy_utf8(candidate));
        }
        if (++links > kMaxLinks) return unreachable(candidate, platform::os_error(ELOOP));
        Result<fs::path> text = platform::link_text(candidate);
        if (!text.ok()) return unreachable(candidate, text.error());
        if (text->empty()) return unreachable(candidate, platform::os_error(ENOENT));
        if (text->native().front() == '/') resolved = "/";
        const std::vector<std::string> names = names_of(*text);
        pending.insert(pending.begin(), names.begin(), names.end());
        break;
      }
      case platform::EntryType::Directory:
        if (Status checked = check_folder(candidate, *entry); !checked.ok()) return checked.error();
        resolved = candidate;
        break;
      default:
        if (!pending.empty()) return unreachable(candidate, platform::os_error(ENOTDIR));
        resolved = candidate;
        break;
    }
  }
  return fs::path(resolved);
}

}  // namespace

Result<JavaProgram> guard_java_program(const fs::path& java) {
  Result<fs::path> guarded = paths::guard_no_links(java);
  if (guarded.ok()) return JavaProgram{*guarded, *guarded};
  std::optional<fs::path> chosen = plain_form(java);
  if (!chosen) return guarded.error();
  bool met_link = false;
  Result<fs::path> target = follow_trusted_links(*chosen, met_link);
  if (target.ok()) return JavaProgram{std::move(*chosen), std::move(target).value()};
  return met_link ? target.error() : guarded.error();
}

}  // namespace larkspan::launchers
