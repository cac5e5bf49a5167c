#pragma once
// A pull reader of big-endian (Java edition) NBT over bytes in memory: tag types, names, the scalar
// and string payloads the program needs, and skipping of everything else. Every length is tested
// against the bytes that are left before it is used, and nesting is limited, so hostile input gives
// an error rather than a deep recursion, a long loop or a large allocation.

#include <cstdint>
#include <string>
#include <string_view>

#include "records/error.hpp"

namespace larkspan::content::nbt {

enum Tag : uint8_t {
  kEnd = 0,
  kByte = 1,
  kShort = 2,
  kInt = 3,
  kLong = 4,
  kFloat = 5,
  kDouble = 6,
  kByteArray = 7,
  kString = 8,
  kList = 9,
  kCompound = 10,
  kIntArray = 11,
  kLongArray = 12,
};

// Compounds and lists nested deeper than this are refused.
inline constexpr unsigned kMaxDepth = 512;

// "TAG_Int" and so on; "TAG_<n>" for an unknown number.
std::string tag_name(uint8_t type);

// The error for a value of the wrong type: "invalid type: TAG_Int, expected TAG_String for `Name`".
Error type_error(uint8_t found, std::string_view expected, std::string_view key);

// Java's modified UTF-8 (as NBT stores strings) turned into UTF-8: the two-byte NUL, surrogate pairs
// written as two three-byte sequences, and plain four-byte UTF-8 are decoded; every malformed
// sequence and unpaired surrogate becomes U+FFFD.
std::string decode_java_string(std::string_view bytes);

class Reader {
 public:
  explicit Reader(std::string_view data) : data_(data) {}

  // Reads the root tag's type and name; the root must be a compound. Input that starts like a
  // gzip stream is refused with its own message.
  Status read_root();

  // In a compound: the next entry's type (kEnd ends the compound) and, unless kEnd, its name.
  Result<uint8_t> read_type();
  Result<std::string_view> read_name();

  // An integer payload of type Byte, Short, Int or Long, sign-extended.
  Result<int64_t> read_integer(uint8_t type);
  // A String payload, raw (modified UTF-8).
  Result<std::string_view> read_string();

  // Skips a payload of the given type found at nesting depth `depth` (the root's entries are at 1).
  Status skip(uint8_t type, unsigned depth);

  size_t remaining() const { return data_.size() - pos_; }

 private:
  Result<std::string_view> take(size_t length);
  Result<int32_t> read_length();
  Status skip_list(unsigned depth);
  Status skip_compound(unsigned depth);

  std::string_view data_;
  size_t pos_ = 0;
};

}  // namespace larkspan::content::nbt
