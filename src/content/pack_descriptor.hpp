#pragma once
// The pack descriptor pack.mcmeta: its description and pack-format lines.

#include <string_view>

#include "content/metadata_collected.hpp"

namespace larkspan::content {

// Pack-format values written as JSON this long or longer are not shown.
inline constexpr std::size_t kMaxFormatJsonBytes = 513;

// Parses the bytes of a pack.mcmeta and adds its description, its pack-format lines and the file
// name to `collected`; a syntax error or a missing `pack` object becomes a note instead.
void read_pack_descriptor(std::string_view bytes, CollectedMetadata& collected);

}  // namespace larkspan::content
