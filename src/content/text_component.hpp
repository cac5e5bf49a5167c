#pragma once
// Plain text from a game text component (a string, an array, or an object with text, translate,
// fallback, with and extra).

#include <cstddef>
#include <string>

#include "content/metadata_json.hpp"

namespace larkspan::content {

// Deepest component level that still contributes text.
inline constexpr std::size_t kMaxComponentDepth = 16;
// Elements of one array (or of one `with` list) that are flattened.
inline constexpr std::size_t kMaxComponentElements = 256;

// Appends the plain text of `value` to `out`; `depth` is 0 at the top.
void flatten_text(const JsonValue& value, std::string& out, std::size_t depth);

}  // namespace larkspan::content
