#pragma once
// Keeping a settings document that could not be read: its bytes, exactly as stored, go to a file of
// their own in the data folder before the program goes on with the default settings, so that the
// first save of the defaults loses nothing.

#include <filesystem>
#include <string>
#include <string_view>

#include "records/error.hpp"

namespace larkspan::app {

// Writes `stored` to "settings-unreadable-<digest>.json" in `data_dir` (mode 0600; the digest is of
// the bytes, so the same document kept again finds its file) and returns the file's path.
Result<std::filesystem::path> keep_unreadable_settings(const std::filesystem::path& data_dir, std::string_view stored);

// The notice shown once when the stored settings could not be read: where they were kept, or why
// they could not be kept.
std::string unreadable_settings_notice(const Result<std::filesystem::path>& kept);

}  // namespace larkspan::app
