#pragma once
// Finding a PCL launcher's last launch script ("PCL/LatestLaunch.bat") for a binding, and keeping a
// private copy of it named by the BLAKE3 hash of its content.
//
// The script can hold the user's login: its content is never logged, shown or put into a message,
// the copies' folder is private to the user (0700) and every copy belongs to the user alone (0700:
// it runs as the program it is, so a copy with an interpreter line starts).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launch_scripts/pattern.hpp"
#include "records/error.hpp"
#include "records/settings.hpp"

namespace larkspan::launch_scripts {

// Largest launch script read, and largest copy read back: 1 MiB.
inline constexpr uint64_t kScriptCap = 1024 * 1024;
// The folder of the copies in the data directory.
inline constexpr std::string_view kCopiesFolder = "launch-scripts";
// Where a PCL launcher leaves its last launch script, below its working directory or program folder.
inline constexpr std::string_view kLatestLaunch = "PCL/LatestLaunch.bat";

// The three patterns, compiled on first use and kept for the life of the process.
const Pattern& java_command_pattern();
const Pattern& version_argument_pattern();
const Pattern& game_dir_argument_pattern();

// The lines of the text (split at LF, one CR before it dropped) that are java command lines.
std::vector<std::string_view> java_command_lines(std::string_view text);

// The value of the option the pattern matches, when it is given exactly once on the line and holds
// none of "^", "!" and "%"; its quotes removed.
std::optional<std::string> unique_argument_value(std::string_view line, const Pattern& pattern);

// False when the guard failed; otherwise whether the two paths have equal comparison keys.
bool same_path_key(const Result<std::filesystem::path>& guarded, const std::filesystem::path& path);

// The launcher's last launch script when its single java command line starts exactly the
// binding's version in exactly its game directory, as a script whose path is the private copy in
// `data_dir`/launch-scripts and whose working directory is the launcher's guarded working directory.
// None when nothing matches (an HMCL installation never does).
Result<std::optional<records::LaunchScript>> detect_latest_launch(const records::LauncherInstallation& installation,
                                                                  const records::LaunchMapping& mapping,
                                                                  const std::filesystem::path& data_dir);

// Keeps `bytes` as the copy named "{blake3 hex}.bat" in `data_dir`/launch-scripts and returns its
// path. An existing copy with the same bytes is used (and given the mode of a new copy); one with
// other bytes is an error.
// A new copy appears under its name only complete and flushed.
Result<std::filesystem::path> keep_script_copy(const std::filesystem::path& data_dir, std::string_view bytes);

// The 64 lower-case hexadecimal digits of the BLAKE3 hash of the bytes.
std::string blake3_hex(std::string_view bytes);

}  // namespace larkspan::launch_scripts
