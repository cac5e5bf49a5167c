#pragma once
// The few file-system questions the metadata readers ask about a path, answered through the
// platform layer without following links.

#include <filesystem>

#include "platform/dir_handle.hpp"
#include "records/error.hpp"

namespace larkspan::content {

// The metadata of `path` itself (a link is reported as a link, not followed); see
// platform::stat_no_follow.
Result<platform::FileStat> stat_no_follow(const std::filesystem::path& path);

// Whether a failed stat_no_follow means that the path (or a folder on its way) does not exist.
bool is_not_found(const Error& error);

// Whether a failed open or read was refused for lack of permission.
bool is_permission_denied(const Error& error);

}  // namespace larkspan::content
