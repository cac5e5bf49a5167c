#pragma once
// Compression helpers for test fixtures, through zlib.

#include <cstdint>
#include <string>
#include <string_view>

namespace larkspan::testing {

// A gzip stream (RFC 1952) of the bytes.
std::string gzip_compress(std::string_view bytes);
// A raw deflate stream (as ZIP entries hold it) of the bytes.
std::string deflate_raw(std::string_view bytes);
// The CRC-32 of the bytes.
uint32_t crc32_of(std::string_view bytes);

}  // namespace larkspan::testing
