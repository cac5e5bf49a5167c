#include "index/text_fold.hpp"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <climits>
#include <cstdint>
#include <optional>

namespace larkspan::index {

namespace {

bool is_ascii(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string icu_lower_case(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  icu::StringByteSink<std::string> sink(&result);
  UErrorCode status = U_ZERO_ERROR;
  // The root locale ("") gives the default mapping, with the final-sigma rule and no language tailoring.
  icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), sink, nullptr,
                            status);
  if (U_FAILURE(status)) {
    // Only an allocation failure or a text beyond 2 GiB can get here; fall back to ASCII folding.
    result.assign(text);
    for (char& c : result) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return result;
}

// The full mapping differs from the simple one-to-one mapping of each code point only for U+0130
// (which becomes two code points) and the capital sigma (whose form depends on its neighbours), with
// no language tailoring. Texts without either, and well-formed, are mapped code point by code point,
// which is several times faster than the context-aware mapper; nothing when the text needs that.
std::optional<std::string> simple_lower_case(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  std::string result;
  result.reserve(text.size());
  for (int32_t i = 0; i < length;) {
    if (bytes[i] < 0x80) {
      int32_t run = i + 1;
      while (run < length && bytes[run] < 0x80) ++run;
      const size_t at = result.size();
      result.append(text.data() + i, static_cast<size_t>(run - i));
      for (size_t k = at; k < result.size(); ++k) result[k] = ascii_lower(result[k]);
      i = run;
      continue;
    }
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c < 0 || c == 0x0130 || c == 0x03A3) return std::nullopt;
    const UChar32 lowered = u_tolower(c);
    uint8_t encoded[U8_MAX_LENGTH];
    int32_t n = 0;
    U8_APPEND_UNSAFE(encoded, n, lowered);
    result.append(reinterpret_cast<const char*>(encoded), static_cast<size_t>(n));
  }
  return result;
}

}  // namespace

std::string lower_case(std::string_view text) {
  if (is_ascii(text) || text.size() > static_cast<size_t>(INT32_MAX)) {
    std::string result(text);
    for (char& c : result) c = ascii_lower(c);
    return result;
  }
  if (auto simple = simple_lower_case(text)) return std::move(*simple);
  return icu_lower_case(text);
}

std::string like_pattern(std::string_view text) {
  const std::string lowered = lower_case(text);
  std::string pattern;
  pattern.reserve(lowered.size() + 8);
  pattern.push_back('%');
  for (char c : lowered) {
    if (c == '\\' || c == '%' || c == '_') pattern.push_back('\\');
    pattern.push_back(c);
  }
  pattern.push_back('%');
  return pattern;
}

std::string_view trim_white_space(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t start = 0;
  while (start < length) {
    int32_t next = start;
    UChar32 c = 0;
    U8_NEXT(bytes, next, length, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    start = next;
  }
  int32_t end = length;
  while (end > start) {
    int32_t previous = end;
    UChar32 c = 0;
    U8_PREV(bytes, start, previous, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = previous;
  }
  return text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

size_t scalar_count(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  size_t count = 0;
  for (int32_t i = 0; i < length;) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    ++count;
  }
  return count;
}

}  // namespace larkspan::index
