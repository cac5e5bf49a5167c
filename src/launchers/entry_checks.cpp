#include "launchers/entry_checks.hpp"

#include <optional>

#include "paths/paths.hpp"
#include "platform/dir_handle.hpp"

namespace larkspan::launchers {
namespace {

std::optional<platform::EntryType> entry_type(const std::filesystem::path& path) {
  if (!path.has_filename()) {
    // The root itself, or a path ending in a separator: look at the directory as a whole.
    Result<platform::DirHandle> dir = paths::open_dir_checked(path);
    if (!dir.ok()) {
      return std::nullopt;
    }
    Result<platform::FileStat> st = dir->stat_self();
    return st.ok() ? std::optional(st->type) : std::nullopt;
  }
  Result<platform::DirHandle> parent = paths::open_dir_checked(path.parent_path());
  if (!parent.ok()) {
    return std::nullopt;
  }
  Result<platform::FileStat> st = parent->stat(path.filename().native());
  return st.ok() ? std::optional(st->type) : std::nullopt;
}

}  // namespace

bool is_plain_file(const std::filesystem::path& path) { return entry_type(path) == platform::EntryType::File; }

bool is_plain_directory(const std::filesystem::path& path) {
  return entry_type(path) == platform::EntryType::Directory;
}

}  // namespace larkspan::launchers
