/*
 * Decodes the text one code point at a time, writes those that act on the layout as visible marks,
 * copies the others, and wraps the result at the end if a right-to-left letter was copied.
 */
#include "paths/shown_name.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdio>

namespace larkspan::paths {

namespace {

void append_utf8(std::string& out, UChar32 c) {
  char bytes[U8_MAX_LENGTH];
  int32_t length = 0;
  UBool error = false;
  U8_APPEND(bytes, length, U8_MAX_LENGTH, c, error);
  if (!error) out.append(bytes, static_cast<std::size_t>(length));
}

bool reorders_or_breaks(UChar32 c) {
  switch (c) {
    case 0x061C:  // Arabic letter mark
    case 0x200B:  // zero width space
    case 0x200E:  // left-to-right mark
    case 0x200F:  // right-to-left mark
    case 0x2028:  // line separator
    case 0x2029:  // paragraph separator
    case 0x2060:  // word joiner
    case 0xFEFF:  // zero width no-break space
      return true;
    // The last range includes U+2069, so the text cannot close early the isolate that shown_name
    // puts around it.
    default: return (c >= 0x80 && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
  }
}

}  // namespace

std::string shown_name(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool right_to_left = false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    // U8_NEXT gives a negative value for a malformed sequence but still advances i, so the loop
    // moves on past the bad bytes.
    if (c < 0) c = 0xFFFD;
    if (c < 0x20 || c == 0x7F || reorders_or_breaks(c)) {
      char mark[16];
      std::snprintf(mark, sizeof mark, "<U+%04X>", static_cast<unsigned>(c));
      out += mark;
    } else {
      const UCharDirection direction = u_charDirection(c);
      right_to_left = right_to_left || direction == U_RIGHT_TO_LEFT || direction == U_RIGHT_TO_LEFT_ARABIC;
      append_utf8(out, c);
    }
  }
  if (right_to_left) out = "\u2068" + out + "\u2069";
  return out;
}

}  // namespace larkspan::paths
