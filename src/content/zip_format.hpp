#pragma once
// Byte-level helpers for the ZIP container: little-endian fields, record signatures and limits,
// and the entry-name safety rules shared by the structure check and the entry reads.

#include <cstdint>
#include <cstring>
#include <string_view>

namespace larkspan::content::zip {

inline constexpr uint32_t kEndSignature = 0x06054B50;
inline constexpr uint32_t kZip64LocatorSignature = 0x07064B50;
inline constexpr uint32_t kZip64EndSignature = 0x06064B50;
inline constexpr uint32_t kCentralSignature = 0x02014B50;
inline constexpr uint32_t kLocalSignature = 0x04034B50;

inline constexpr uint64_t kEndRecordSize = 22;
inline constexpr uint64_t kMaxCommentLength = 65535;
inline constexpr uint64_t kZip64LocatorSize = 20;
inline constexpr uint64_t kZip64EndReadSize = 56;
inline constexpr uint64_t kCentralHeaderSize = 46;
inline constexpr uint64_t kLocalHeaderSize = 30;

inline constexpr uint64_t kMaxEntries = 40000;
inline constexpr uint64_t kMaxDirectoryBytes = 8ull * 1024 * 1024;
inline constexpr size_t kMaxNameBytes = 1024;

inline constexpr uint16_t kMethodStored = 0;
inline constexpr uint16_t kMethodDeflated = 8;

inline uint16_t le16(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}
inline uint32_t le32(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
         (static_cast<uint32_t>(b[3]) << 24);
}
inline uint64_t le64(const char* p) {
  return static_cast<uint64_t>(le32(p)) | (static_cast<uint64_t>(le32(p + 4)) << 32);
}

// A name stored in the central directory: 1 to 1024 bytes, not starting with '/', no NUL, ':' or '\',
// no "." or ".." component. Empty components and a trailing '/' (a directory entry) are accepted.
bool is_safe_stored_name(std::string_view name);

// A name a caller asks for: the stored-name rules, and additionally no trailing '/'.
bool is_safe_requested_name(std::string_view name);

// External attributes whose high 16 bits are a Unix mode of a symbolic link.
inline bool is_link_attributes(uint32_t external_attributes) {
  return (external_attributes & 0xF0000000u) == 0xA0000000u;
}

}  // namespace larkspan::content::zip
