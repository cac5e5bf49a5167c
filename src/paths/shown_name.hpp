#pragma once
// Names and paths from the disk as the window shows them: nothing in them can hide, reorder or break
// the text around them.

#include <string>
#include <string_view>

namespace larkspan::paths {

// `text` (UTF-8; malformed bytes become U+FFFD) with every character that acts on the layout instead
// of showing written as its code point: line breaks and other control characters, direction marks,
// embeddings, overrides and isolates, and the characters that take no room at all ("<U+000A>", "<U+202E>"; every font
// has these letters, few have the control pictures). A text with right-to-left letters is isolated (U+2068 … U+2069) so
// that it cannot reorder what stands beside it.
std::string shown_name(std::string_view text);

}  // namespace larkspan::paths
