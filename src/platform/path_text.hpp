#pragma once
// A path as the platform shows it in messages: its bytes as UTF-8, each invalid sequence replaced
// by U+FFFD. Nothing is stripped or normalised.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace larkspan::platform {

// The bytes as UTF-8 text; every maximal invalid subpart becomes one U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// The path as the platform shows it.
std::string shown_path(const std::filesystem::path& path);

// The path without trailing separators and trailing "." components: "a/link/" and "a/link/." become
// "a/link". The kernel follows a final link named with such an ending even under O_NOFOLLOW or
// AT_SYMLINK_NOFOLLOW, so a lookup that must not follow the last link uses this form. "/", "." and
// the empty path stay as they are.
std::string_view with_final_name(std::string_view path);

}  // namespace larkspan::platform
