#pragma once
// Generic JSON value trees for descriptors read from outside: parsed with a nesting limit, objects
// iterating their members in ascending byte order of the keys, written back compactly.

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "records/error.hpp"

namespace larkspan::content {

using JsonValue = nlohmann::json;

// Deepest nesting of arrays and objects a descriptor may have.
inline constexpr std::size_t kMaxJsonDepth = 128;

// Parses a whole JSON document (a leading UTF-8 byte-order mark is skipped). Syntax errors,
// invalid UTF-8 in strings and nesting deeper than kMaxJsonDepth are errors, never a crash.
Result<JsonValue> parse_json(std::string_view bytes);

// The value as compact JSON: no white space, strings escaped as JSON requires, object members in
// ascending byte order of their keys.
std::string compact_json(const JsonValue& value);

}  // namespace larkspan::content
