#include "launchers/entry_checks.hpp"

#include <optional>

#include "platform/dir_handle.hpp"

namespace larkspan::launchers {
namespace {

std::optional<platform::EntryType> entry_type(const std::filesystem::path& path) {
  // Read without opening the parent folder: one that can be passed through but not listed is fine.
  Result<platform::FileStat> st = platform::stat_no_follow(path);
  return st.ok() ? std::optional(st->type) : std::nullopt;
}

}  // namespace

bool is_plain_file(const std::filesystem::path& path) { return entry_type(path) == platform::EntryType::File; }

bool is_plain_directory(const std::filesystem::path& path) {
  return entry_type(path) == platform::EntryType::Directory;
}

}  // namespace larkspan::launchers
