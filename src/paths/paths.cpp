#include "paths/paths.hpp"

#include "platform/path_style.hpp"
#include "platform/path_text.hpp"

namespace larkspan::paths {

static_assert(platform::kHostPathStyle == platform::PathStyle::Posix,
              "this build derives display texts and keys with the POSIX rules");

std::string display_text(const std::filesystem::path& path) { return platform::shown_path(path); }

std::string display_text_of_native(std::string_view native) { return platform::lossy_utf8(native); }

std::string compare_key(const std::filesystem::path& path) { return compare_key_of_native(path.native()); }

std::string compare_key_of_native(std::string_view native) {
  // Names on this host are case-sensitive: folding case would give two different folders one identity.
  // The key is the display text.
  return platform::lossy_utf8(native);
}

bool is_inside(std::string_view child_key, std::string_view parent_key) {
  constexpr char sep = platform::kHostSeparator;
  if (parent_key.empty() || child_key.size() <= parent_key.size()) return false;
  if (child_key.substr(0, parent_key.size()) != parent_key) return false;
  // A parent that already ends in the separator (the root "/") must not need a second one.
  return parent_key.back() == sep || child_key[parent_key.size()] == sep;
}

std::optional<std::string> exact_text(const std::filesystem::path& path) {
  if (!platform::is_valid_utf8(path.native())) return std::nullopt;
  return path.native();
}

}  // namespace larkspan::paths
