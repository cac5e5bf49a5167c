#pragma once
// The part of the official launcher's launcher_profiles.json that discovery uses: the profiles'
// names and game directories.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "records/error.hpp"

namespace larkspan::scanner {

struct Profile {
  std::optional<std::string> name;
  std::optional<std::string> game_dir;  // `gameDir` as written

  bool operator==(const Profile&) const = default;
};

struct LauncherProfiles {
  // Profile key to profile; a key given twice keeps the later profile. Taken in key order.
  std::map<std::string, Profile> profiles;
};

// Reads the whole document: unknown keys are skipped, a field given twice at the top level or in a
// profile fails ("duplicate field `{}`"), anything but white space after the document fails; every
// error names its line and column. Nesting is bounded by the JSON reader's depth limit.
Result<LauncherProfiles> read_launcher_profiles(std::string_view text);

}  // namespace larkspan::scanner
