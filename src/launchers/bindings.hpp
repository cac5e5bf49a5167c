#pragma once
// Bindings of a version or instance to a launcher installation and a target version, checked
// against the disk every time they are used.

#include <filesystem>
#include <string_view>
#include <vector>

#include "records/error.hpp"
#include "records/item.hpp"
#include "records/settings.hpp"

namespace larkspan::launchers {

// What every binding made by the user records as its origin.
inline constexpr std::string_view kManualBindingSource = "用户手动关联";

// Whether the binding still describes the installation and the version item as they are now.
Status validate_binding(const records::LaunchMapping& mapping, const records::LauncherInstallation& installation,
                        const records::Item& version);

// A new binding (without a script) of `subject` to `installation` and the target `version`, playing
// in `game_dir`, which is stored in its guarded form.
Result<records::LaunchMapping> bind_manually(const records::Item& subject,
                                             const records::LauncherInstallation& installation,
                                             const records::Item& version, const std::filesystem::path& game_dir);

// The binding that applies to an item and a launcher: the first with that launcher id made for the
// item's own id, else for "instance:" and then "version:" followed by the comparison key of the
// item's game directory (these two only when it has one). Null when none applies.
const records::LaunchMapping* find_binding(const std::vector<records::LaunchMapping>& mappings,
                                           const records::Item& item, std::string_view launcher_id);

}  // namespace larkspan::launchers
