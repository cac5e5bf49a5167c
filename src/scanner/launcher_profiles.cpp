/*
 * Parses the text in one forward pass through a single JsonReader, handed down from the document
 * to the profile map to each profile. The first error at any level is returned upward at once, so
 * a caller gets a whole document or an error, not a partly filled map.
 */
#include "scanner/launcher_profiles.hpp"

#include <array>

#include "records/json_reader.hpp"
#include "records/struct_reader.hpp"

namespace larkspan::scanner {

namespace {

constexpr std::array<std::string_view, 1> kTopKeys = {"profiles"};
constexpr std::array<bool, 1> kTopRequired = {false};
// The position here is the field number read_profile's callback receives: 0 is name, 1 is gameDir.
// Reordering the keys without changing that callback would swap the two values.
constexpr std::array<std::string_view, 2> kProfileKeys = {"name", "gameDir"};
constexpr std::array<bool, 2> kProfileRequired = {false, false};

Result<Profile> read_profile(records::JsonReader& reader) {
  Profile profile;
  Status s = records::detail::read_struct(reader, "struct Profile", kProfileKeys, kProfileRequired,
                                          [&](std::size_t field) -> Status {
                                            std::optional<std::string>& out = field == 0 ? profile.name
                                                                                         : profile.game_dir;
                                            return records::detail::read_optional(reader, out,
                                                                                  [&] { return reader.read_string(); });
                                          });
  if (!s) return s.error();
  return profile;
}

Status read_profile_map(records::JsonReader& reader, std::map<std::string, Profile>& profiles) {
  Result<bool> is_null = reader.take_null();
  if (!is_null) return is_null.error();
  // A null map is accepted and leaves the profiles empty.
  if (*is_null) return {};
  if (Status s = reader.begin_object("a map"); !s) return s;
  for (;;) {
    Result<std::optional<std::string>> key = reader.next_key();
    if (!key) return key.error();
    if (!key->has_value()) return {};
    Result<Profile> profile = read_profile(reader);
    if (!profile) return profile.error();
    // The later profile replaces the earlier one whole, without merging: for "a" given first with
    // a gameDir and then with just a name, the gameDir is lost.
    profiles.insert_or_assign(std::move(**key), std::move(*profile));
  }
}

}  // namespace

Result<LauncherProfiles> read_launcher_profiles(std::string_view text) {
  records::JsonReader reader(text);
  LauncherProfiles document;
  Status s = records::detail::read_struct(reader, "struct LauncherProfiles", kTopKeys, kTopRequired,
                                          [&](std::size_t) { return read_profile_map(reader, document.profiles); });
  if (!s) return s.error();
  if (Status end = reader.finish(); !end) return end.error();
  return document;
}

}  // namespace larkspan::scanner
