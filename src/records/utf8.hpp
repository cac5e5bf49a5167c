#pragma once
// Strict UTF-8 checks shared by the JSON reader and writer.

#include <cstddef>
#include <string>
#include <string_view>

namespace larkspan::records {

// Length of the well-formed UTF-8 sequence starting at text[i] (1 to 4), or 0 when it is malformed
// (overlong forms, surrogates and values above U+10FFFF are malformed).
std::size_t utf8_sequence_length(std::string_view text, std::size_t i);

bool is_valid_utf8(std::string_view text);

// Appends the code point as UTF-8 (the caller passes a scalar value).
void append_utf8(std::string& out, char32_t code_point);

}  // namespace larkspan::records
