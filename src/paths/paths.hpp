#pragma once
// A path's one identity (its comparison key), its one way of being shown (its display text), the
// link guard that every path from the user or the game passes before it is used, and the checked
// directory open that walks start from.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dir_handle.hpp"
#include "records/error.hpp"

namespace larkspan::paths {

// The text shown, searched and stored for a path: its bytes as UTF-8, each invalid sequence as U+FFFD.
std::string display_text(const std::filesystem::path& path);
// The same for a path's native text.
std::string display_text_of_native(std::string_view native);

// The identity of a path: two paths are the same for the program exactly when their keys are equal.
// On this host the display text unchanged (names are case-sensitive). Keeps trailing separators,
// "." and ".." as they are.
std::string compare_key(const std::filesystem::path& path);
// The same for a path given as its native text, for callers that hold the text and not a path.
std::string compare_key_of_native(std::string_view native);

// Whether the path with key `child_key` lies strictly below the one with key `parent_key`.
bool is_inside(std::string_view child_key, std::string_view parent_key);

// The path's exact text, or nothing when its bytes are not valid UTF-8 (such a path cannot be
// written into JSON).
std::optional<std::string> exact_text(const std::filesystem::path& path);

// The link guard: refuses a relative path, a ".." and any link on the way (nearest the root first),
// and returns the canonical path to work on.
Result<std::filesystem::path> guard_no_links(const std::filesystem::path& path);

// The same guard without its one-call kernel check, walking the names one by one: for a caller whose
// own one-call open of the path has just failed, so that the kernel is not asked twice.
Result<std::filesystem::path> guard_no_links_by_walk(const std::filesystem::path& path);

// A file opened by open_guarded_file, with the canonical path the link guard would have returned.
struct GuardedFile {
  platform::UniqueFd file;
  std::filesystem::path guarded;
};

// The link guard and an open for reading in one step: the kernel opens the path with links refused
// anywhere on the way, so the file opened is the one the guard passes. Does not block on a FIFO or
// device; the caller checks what it opened. Nothing when the one-step form is not available here (a
// relative path, "..", or a kernel without it): guard and open in two steps instead. A failure carries
// the system's error; guard_no_links then gives the refusal text for a link or a missing component.
Result<std::optional<GuardedFile>> open_guarded_file(const std::filesystem::path& path);

// Opens a directory for a walk, refusing one that is a link or not a directory
// ("目录不可访问或已经变为链接：{path}"); a failing open gives the bare system error.
Result<platform::DirHandle> open_dir_checked(const std::filesystem::path& path);

// The Windows rules for the same two forms, on a path given as UTF-16 code units (which may hold
// unpaired surrogates): verbatim prefixes stripped for display; the key fully lower-cased
// (Unicode default mappings with final sigma, no language-specific ones) with '/' turned into '\'.
namespace windows_style {
std::string display_text(std::u16string_view path);
std::string compare_key(std::u16string_view path);
}  // namespace windows_style

}  // namespace larkspan::paths
