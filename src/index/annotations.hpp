#pragma once
// The user's marks on items (favorite flag, tags, last-opened time), kept apart from the item rows so
// that they outlive them.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "index/index.hpp"

namespace larkspan::index {

inline constexpr size_t kMaxTags = 64;
inline constexpr size_t kMaxTagLength = 128;  // Unicode scalar values

// Replaces the item's favorite flag and tags (trimmed, empty ones dropped, one per lower-case key, the
// first form kept); keeps its last-opened time. The item must have a row.
Status set_annotations(Index& index, std::string_view id, bool favorite, const std::vector<std::string>& tags);

// Sets the item's last-opened time to now. The item must have a row.
Status mark_opened(Index& index, std::string_view id);

// After a rename or move from `old_path` to `new_path`: moves the marks of the item at the old path and
// of every item below it to the ids those items have under the new path, merging with marks already there.
Status carry_annotations(Index& index, const std::filesystem::path& old_path, const std::filesystem::path& new_path);

// The tags as kept by set_annotations, in order.
std::vector<std::string> normalise_tags(const std::vector<std::string>& tags);

}  // namespace larkspan::index
