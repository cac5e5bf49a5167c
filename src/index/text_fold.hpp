#pragma once
// Text helpers of the index: the full Unicode lower-case mapping, LIKE patterns and tag trimming.

#include <cstddef>
#include <string>
#include <string_view>

namespace larkspan::index {

// The full (context-sensitive, multi-character) Unicode lower-case mapping, no language-specific rules.
std::string lower_case(std::string_view text);

// The LIKE pattern that finds `text` as a substring, case folded: lower-cased, with backslash, percent sign
// and underscore escaped by a backslash, between two percent signs.
std::string like_pattern(std::string_view text);

// `text` without leading and trailing Unicode white space.
std::string_view trim_white_space(std::string_view text);

// The number of Unicode scalar values in UTF-8 text (an ill-formed byte counts as one).
size_t scalar_count(std::string_view text);

}  // namespace larkspan::index
