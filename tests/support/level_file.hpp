#pragma once
// Gzip-compressed level files for fixtures: a root compound holding Data with LevelName and,
// when given, LastPlayed and Version.Name.

#include <cstdint>
#include <optional>
#include <string>

namespace larkspan::testing {

std::string level_dat(const std::string& level_name, std::optional<int64_t> last_played_ms = std::nullopt,
                      const std::optional<std::string>& version_name = std::nullopt);

}  // namespace larkspan::testing
