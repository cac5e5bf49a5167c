#pragma once
// The one place that decides how the host writes and compares paths.
// Everything else goes through paths::display_text, paths::compare_key and paths::is_inside.

namespace larkspan::platform {

enum class PathStyle {
  // Raw bytes shown as UTF-8 (invalid sequences as U+FFFD), compared case-sensitively, separated by '/'.
  Posix,
  // UTF-16 units, verbatim prefixes stripped for display, compared after full Unicode lower-casing with '\'.
  Windows,
};

#if defined(_WIN32)
inline constexpr PathStyle kHostPathStyle = PathStyle::Windows;
inline constexpr char kHostSeparator = '\\';
#else
inline constexpr PathStyle kHostPathStyle = PathStyle::Posix;
inline constexpr char kHostSeparator = '/';
#endif

}  // namespace larkspan::platform
