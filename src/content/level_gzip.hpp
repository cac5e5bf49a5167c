#pragma once
// Inflating a gzip stream in memory, never producing more than a given number of bytes.

#include <cstddef>
#include <string>
#include <string_view>

#include "records/error.hpp"

namespace larkspan::content {

// Inflates the first gzip member of `compressed` and returns at most `limit` bytes of its output:
// a result of exactly `limit` bytes may have been cut off. Errors carry the decompressor's text.
Result<std::string> gunzip_limited(std::string_view compressed, size_t limit);

}  // namespace larkspan::content
