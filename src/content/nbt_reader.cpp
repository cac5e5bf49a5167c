/*
 * Walks a byte view of NBT data with one forward cursor, pos_, which the read and skip methods
 * share and which a failed size test leaves where it was. A caller starts with read_root, then
 * repeats read_type, read_name and one payload call (read_integer, read_string or skip) until
 * read_type gives kEnd; skipping any of these steps leaves the cursor in the middle of an entry.
 * skip hands containers to skip_list and skip_compound, which call skip again one level deeper.
 * Strings come back as raw pieces of the input, and decode_java_string turns them into UTF-8
 * separately.
 */
#include "content/nbt_reader.hpp"

#include <array>

namespace larkspan::content::nbt {
namespace {

Error end_of_data() { return Error("unexpected end of NBT data"); }

// Folds the bytes most significant first, so 01 2C gives 1 * 256 + 44 = 300. An empty view gives
// 0, and beyond eight bytes the first ones would be shifted out.
uint64_t be(std::string_view bytes) {
  uint64_t value = 0;
  for (const char c : bytes) {
    // The cast keeps a byte from 0x80 up from being sign-extended, which would set all the higher
    // bits of the value.
    value = (value << 8) | static_cast<unsigned char>(c);
  }
  return value;
}

// Payload size of the fixed-size types, 0 for the others.
size_t fixed_size(uint8_t type) {
  switch (type) {
    case kByte: return 1;
    case kShort: return 2;
    case kInt: return 4;
    case kLong: return 8;
    case kFloat: return 4;
    case kDouble: return 8;
    default: return 0;
  }
}

// Writes the shortest UTF-8 form, for example 0xE9 as C3 A9. It does not test for surrogates or
// values above 0x10FFFF, so callers replace those with kReplacement first.
void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

constexpr uint32_t kReplacement = 0xFFFD;

}  // namespace

std::string tag_name(uint8_t type) {
  static constexpr std::array<const char*, 13> names = {"TAG_End",       "TAG_Byte",  "TAG_Short",    "TAG_Int",
                                                        "TAG_Long",      "TAG_Float", "TAG_Double",   "TAG_Byte_Array",
                                                        "TAG_String",    "TAG_List",  "TAG_Compound", "TAG_Int_Array",
                                                        "TAG_Long_Array"};
  // Keeps the table index in range for numbers that read_type would refuse; 13 gives "TAG_13".
  if (type < names.size()) {
    return names[type];
  }
  return "TAG_" + std::to_string(type);
}

Error type_error(uint8_t found, std::string_view expected, std::string_view key) {
  return Error("invalid type: " + tag_name(found) + ", expected " + std::string(expected) + " for `" +
               std::string(key) + "`");
}

// Each turn of the loop consumes at least one byte, so it ends on any input. The branches run from
// the shortest form to the longest, and whatever none of them accepts is replaced one byte at a
// time.
std::string decode_java_string(std::string_view bytes) {
  std::string out;
  // Only a first guess: a malformed single byte grows to the three bytes of U+FFFD, so the result
  // can be longer than the input.
  out.reserve(bytes.size());
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  // The bounds test comes first, so a sequence cut off at the end of the input simply does not
  // match.
  const auto continuation = [&](size_t i) { return i < bytes.size() && (byte(i) & 0xC0) == 0x80; };
  // A three-byte sequence at i as a UTF-16 unit, or -1.
  const auto unit3 = [&](size_t i) -> int64_t {
    if (i + 2 < bytes.size() && (byte(i) & 0xF0) == 0xE0 && continuation(i + 1) && continuation(i + 2)) {
      const uint32_t u = ((byte(i) & 0x0F) << 12) | ((byte(i + 1) & 0x3F) << 6) | (byte(i + 2) & 0x3F);
      // A value below 0x800 did not need three bytes. It is refused here and falls to the last
      // branch, so E0 80 80 becomes three replacements.
      return u >= 0x800 ? static_cast<int64_t>(u) : -1;
    }
    return -1;
  };
  size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char b = byte(i);
    if (b < 0x80) {
      out += static_cast<char>(b);
      i += 1;
    } else if ((b & 0xE0) == 0xC0 && continuation(i + 1)) {
      const uint32_t cp = ((b & 0x1F) << 6) | (byte(i + 1) & 0x3F);
      // C0 80 is the one overlong pair let through, as a NUL byte. Another one, such as C1 81
      // (0x41), becomes a single replacement for both bytes.
      append_utf8(out, cp >= 0x80 || cp == 0 ? cp : kReplacement);
      i += 2;
    } else if (const int64_t u = unit3(i); u >= 0) {
      if (u >= 0xD800 && u <= 0xDBFF) {
        // May look past the end of the input; unit3 then gives -1, which fails the range test
        // below.
        const int64_t low = unit3(i + 3);
        if (low >= 0xDC00 && low <= 0xDFFF) {
          // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
          append_utf8(out, 0x10000 + ((static_cast<uint32_t>(u) - 0xD800) << 10) + (static_cast<uint32_t>(low) - 0xDC00));
          i += 6;
          continue;
        }
        // Only the three bytes of the unpaired high half are consumed, so the sequence after it is
        // still decoded by itself.
        append_utf8(out, kReplacement);
      } else if (u >= 0xDC00 && u <= 0xDFFF) {
        append_utf8(out, kReplacement);
      } else {
        append_utf8(out, static_cast<uint32_t>(u));
      }
      i += 3;
    } else if ((b & 0xF8) == 0xF0 && continuation(i + 1) && continuation(i + 2) && continuation(i + 3)) {
      const uint32_t cp = ((b & 0x07) << 18) | ((byte(i + 1) & 0x3F) << 12) | ((byte(i + 2) & 0x3F) << 6) |
                          (byte(i + 3) & 0x3F);
      // The lower bound refuses overlong forms, the upper one values beyond the Unicode range.
      append_utf8(out, cp >= 0x10000 && cp <= 0x10FFFF ? cp : kReplacement);
      i += 4;
    } else {
      append_utf8(out, kReplacement);
      i += 1;
    }
  }
  return out;
}

// The length is compared with what is left instead of being added to pos_, so a huge length cannot
// wrap around.
Result<std::string_view> Reader::take(size_t length) {
  if (length > remaining()) {
    return end_of_data();
  }
  const std::string_view piece = data_.substr(pos_, length);
  pos_ += length;
  return piece;
}

Result<int32_t> Reader::read_length() {
  Result<std::string_view> raw = take(4);
  if (!raw) {
    return raw.error();
  }
  // The top bit becomes the sign, so FF FF FF FF reads as -1 and is refused. Callers can therefore
  // cast the result to an unsigned type.
  const auto value = static_cast<int32_t>(static_cast<uint32_t>(be(*raw)));
  if (value < 0) {
    return Error("negative NBT length " + std::to_string(value));
  }
  return value;
}

Status Reader::read_root() {
  // Has to come before read_type, which would report the first byte as unknown tag type 31.
  if (data_.size() >= 2 && static_cast<unsigned char>(data_[0]) == 0x1F && static_cast<unsigned char>(data_[1]) == 0x8B) {
    return Error("NBT data looks gzip-compressed");
  }
  Result<uint8_t> type = read_type();
  if (!type) {
    return type.error();
  }
  if (*type != kCompound) {
    return Error("NBT root is " + tag_name(*type) + ", not a compound");
  }
  // The root name is read only to move past it; the cursor then stands at the type of the first
  // entry.
  Result<std::string_view> name = read_name();
  if (!name) {
    return name.error();
  }
  return {};
}

Result<uint8_t> Reader::read_type() {
  Result<std::string_view> raw = take(1);
  if (!raw) {
    return raw.error();
  }
  const auto type = static_cast<uint8_t>((*raw)[0]);
  if (type > kLongArray) {
    return Error("unknown NBT tag type " + std::to_string(type));
  }
  return type;
}

Result<std::string_view> Reader::read_name() { return read_string(); }

// The prefix is an unsigned two-byte count of bytes, not characters, so a string has at most 65535
// bytes and no negative case exists.
Result<std::string_view> Reader::read_string() {
  Result<std::string_view> raw = take(2);
  if (!raw) {
    return raw.error();
  }
  return take(static_cast<size_t>(be(*raw)));
}

Result<int64_t> Reader::read_integer(uint8_t type) {
  const size_t size = fixed_size(type);
  // Float and double have a fixed size too, so a size test alone would let them in. Types of size
  // 0 must also stop here, as they would lead to a shift by 64 bits below.
  if (type != kByte && type != kShort && type != kInt && type != kLong) {
    return Error("not an integer tag: " + tag_name(type));
  }
  Result<std::string_view> raw = take(size);
  if (!raw) {
    return raw.error();
  }
  const uint64_t bits = be(*raw);
  // Moves the tag's sign bit to bit 63 so that the right shift copies it down: for the byte FF the
  // shift is 56 and the result -1.
  const unsigned shift = 64 - static_cast<unsigned>(size) * 8;
  // Sign-extend from the tag's width.
  return static_cast<int64_t>(bits << shift) >> shift;
}

// The depth is tested before the type, so even a scalar is refused at level 513. This test is what
// bounds the recursion through skip_list and skip_compound.
Status Reader::skip(uint8_t type, unsigned depth) {
  if (depth > kMaxDepth) {
    return Error("NBT nesting deeper than " + std::to_string(kMaxDepth) + " levels");
  }
  if (const size_t size = fixed_size(type); size > 0) {
    Result<std::string_view> raw = take(size);
    return raw ? Status() : Status(raw.error());
  }
  switch (type) {
    case kByteArray:
    case kIntArray:
    case kLongArray: {
      Result<int32_t> count = read_length();
      if (!count) {
        return count.error();
      }
      const size_t element = type == kByteArray ? 1 : type == kIntArray ? 4 : 8;
      // The product is formed in 64 bits: the largest count, 2147483647, times 8 stays far below
      // overflow.
      if (static_cast<uint64_t>(*count) * element > remaining()) {
        return end_of_data();
      }
      pos_ += static_cast<size_t>(*count) * element;
      return {};
    }
    case kString: {
      Result<std::string_view> text = read_string();
      return text ? Status() : Status(text.error());
    }
    case kList: return skip_list(depth);
    case kCompound: return skip_compound(depth);
    // Reached for kEnd, which has no payload, and for numbers above kLongArray.
    default: return Error("unexpected " + tag_name(type) + " as a value");
  }
}

Status Reader::skip_list(unsigned depth) {
  Result<uint8_t> element = read_type();
  if (!element) {
    return element.error();
  }
  Result<int32_t> count = read_length();
  if (!count) {
    return count.error();
  }
  if (*element == kEnd) {
    // Elements without payload: nothing to skip, whatever the count says.
    return {};
  }
  // Elements of a fixed size are passed in one step; strings, arrays and nested containers have to
  // be walked one by one to find their ends.
  const size_t size = fixed_size(*element);
  if (size > 0) {
    if (static_cast<uint64_t>(*count) * size > remaining()) {
      return end_of_data();
    }
    pos_ += static_cast<size_t>(*count) * size;
    return {};
  }
  // Every other element takes at least one byte, so a count above the bytes left cannot be met.
  if (static_cast<uint64_t>(*count) > remaining()) {
    return end_of_data();
  }
  for (int32_t i = 0; i < *count; ++i) {
    if (Status skipped = skip(*element, depth + 1); !skipped) {
      return skipped;
    }
  }
  return {};
}

// Each turn consumes at least the type byte, so a compound without its kEnd stops with an error
// when the data runs out.
Status Reader::skip_compound(unsigned depth) {
  while (true) {
    Result<uint8_t> type = read_type();
    if (!type) {
      return type.error();
    }
    // Must be tested before the name is read, because an end tag carries none.
    if (*type == kEnd) {
      return {};
    }
    Result<std::string_view> name = read_name();
    if (!name) {
      return name.error();
    }
    if (Status skipped = skip(*type, depth + 1); !skipped) {
      return skipped;
    }
  }
}

}  // namespace larkspan::content::nbt
