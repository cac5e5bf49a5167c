#pragma once
// A world's level file (`level.dat`, else `level.dat_old`): its display name, last-played time and
// the game version that last saved it, read within fixed size limits.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "records/error.hpp"

namespace larkspan::content {

struct LevelSummary {
  std::optional<std::string> name;          // LevelName, when not blank; kept untrimmed
  std::optional<int64_t> last_played_ms;    // LastPlayed, when within 1 .. now + one day
  std::optional<std::string> game_version;  // Version.Name
  std::string metadata_status;              // the file used and the stand-ins, or the fallback with reasons
};

// The values of the compound `Data` that the program uses.
struct LevelData {
  std::optional<std::string> level_name;
  std::optional<int64_t> last_played;
  std::optional<std::string> version_name;
};

inline constexpr uint64_t kLevelFileCap = 16ull * 1024 * 1024;

// Parses uncompressed big-endian NBT whose root compound holds `Data`.
Result<LevelData> parse_level_nbt(std::string_view bytes);

// The bytes of a level file as read from disk: inflated first when they start like gzip (at most
// 16 MiB of output), then parsed.
Result<LevelData> decode_level_file(std::string_view raw);

// The summary for a level file that was read successfully, at the time `now_ms`.
LevelSummary summarize_level(std::string_view file_name, const LevelData& data, int64_t now_ms);

// Reads the world folder's level file; never fails (the status then names the stand-ins and why).
LevelSummary read_level_dat(const std::filesystem::path& world_folder);

}  // namespace larkspan::content
