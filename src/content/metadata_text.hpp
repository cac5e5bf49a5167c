#pragma once
// Text hygiene for everything a pack or mod declares about itself: control characters dropped,
// lengths bounded, lists de-duplicated and capped.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace larkspan::content {

// Most entries a declared list keeps.
inline constexpr std::size_t kMaxListEntries = 256;
// Bytes after which append_clean stops adding.
inline constexpr std::size_t kAppendCleanMaxBytes = 32768;
// Characters one append_clean call adds at most.
inline constexpr std::size_t kAppendCleanMaxChars = 8192;

// Drops control characters (C0 except TAB and LF, DEL and C1), keeps at most `max_chars` characters,
// then trims Unicode white space at both ends. An empty result is absent.
// Invalid UTF-8 sequences count as U+FFFD.
std::optional<std::string> clean_text(std::string_view text, std::size_t max_chars);

// Appends `text` with the control-character filter of clean_text, at most 8192 characters per call
// and never once `out` holds 32768 bytes or more. Nothing is trimmed.
void append_clean(std::string& out, std::string_view text);

// Appends `text` unless the list holds 256 entries or an entry equal to it byte for byte.
void push_unique(std::vector<std::string>& list, std::string_view text);

// Joins `parts` with `separator`.
std::string join_texts(const std::vector<std::string>& parts, std::string_view separator);

}  // namespace larkspan::content
