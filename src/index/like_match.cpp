#include "index/like_match.hpp"

#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace larkspan::index {

namespace {

using Byte = unsigned char;

constexpr char32_t kMatchAll = '%';
constexpr char32_t kMatchOne = '_';

enum class Outcome { Match, NoMatch, NoWildcardMatch };

// SQLite's lenient UTF-8 decoding: a lead byte takes every continuation byte that follows; overlong
// forms, surrogates and U+FFFE/U+FFFF read as U+FFFD; a stray continuation byte reads as itself.
constexpr Byte kLeadBits[64] = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f,
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f,
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f,
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x00, 0x01, 0x02, 0x03, 0x00, 0x01, 0x00, 0x00,
};

char32_t read_char(const Byte*& z) {
  uint32_t c = *z++;
  if (c >= 0xC0) {
    c = kLeadBits[c - 0xC0];
    while ((*z & 0xC0) == 0x80) c = (c << 6) + (0x3F & *z++);
    if (c < 0x80 || (c & 0xFFFFF800) == 0xD800 || (c & 0xFFFFFFFE) == 0xFFFE) c = 0xFFFD;
  }
  return c;
}

char32_t read_char_fast(const Byte*& z) { return *z < 0x80 ? *z++ : read_char(z); }

constexpr Byte ascii_lower(Byte c) { return c >= 'A' && c <= 'Z' ? static_cast<Byte>(c - 'A' + 'a') : c; }
constexpr Byte ascii_upper(Byte c) { return c >= 'a' && c <= 'z' ? static_cast<Byte>(c - 'a' + 'A') : c; }

struct Wildcards {
  char32_t all = kMatchAll;  // 0 when the escape character is "%"
  char32_t one = kMatchOne;  // 0 when the escape character is "_"
  char32_t escape = 0;
};

// The general matcher, step for step SQLite's own (case-insensitive for ASCII only), on C strings.
Outcome pattern_compare(const Byte* pattern, const Byte* text, const Wildcards& w) {
  const Byte* escaped = nullptr;  // one past the last escaped pattern character
  char32_t c = 0;
  while ((c = read_char_fast(pattern)) != 0) {
    if (c == w.all) {
      // A run of "%" and "_": each "_" consumes one character of the text.
      while ((c = read_char_fast(pattern)) == w.all || (c == w.one && w.one != 0)) {
        if (c == w.one && read_char(text) == 0) return Outcome::NoWildcardMatch;
      }
      if (c == 0) return Outcome::Match;
      if (c == w.escape) {
        c = read_char(pattern);
        if (c == 0) return Outcome::NoWildcardMatch;
      }
      // Try every place in the text where the next pattern character occurs.
      if (c < 0x80) {
        const char stop[3] = {static_cast<char>(ascii_upper(static_cast<Byte>(c))),
                              static_cast<char>(ascii_lower(static_cast<Byte>(c))), 0};
        for (;;) {
          text += std::strcspn(reinterpret_cast<const char*>(text), stop);
          if (*text == 0) break;
          ++text;
          const Outcome rest = pattern_compare(pattern, text, w);
          if (rest != Outcome::NoMatch) return rest;
        }
      } else {
        char32_t c2 = 0;
        while ((c2 = read_char_fast(text)) != 0) {
          if (c2 != c) continue;
          const Outcome rest = pattern_compare(pattern, text, w);
          if (rest != Outcome::NoMatch) return rest;
        }
      }
      return Outcome::NoWildcardMatch;
    }
    if (c == w.escape) {
      c = read_char(pattern);
      if (c == 0) return Outcome::NoMatch;
      escaped = pattern;
    }
    const char32_t c2 = read_char_fast(text);
    if (c == c2) continue;
    if (c < 0x80 && c2 < 0x80 && ascii_lower(static_cast<Byte>(c)) == ascii_lower(static_cast<Byte>(c2))) continue;
    if (c == w.one && pattern != escaped && c2 != 0) continue;
    return Outcome::NoMatch;
  }
  return *text == 0 ? Outcome::Match : Outcome::NoMatch;
}

Wildcards wildcards_for(char32_t escape) {
  Wildcards w;
  w.escape = escape;
  if (escape == kMatchAll) w.all = 0;
  if (escape == kMatchOne) w.one = 0;
  return w;
}

// The ASCII literal of a pattern of the form "%literal%" (escaped characters taken literally), in
// lower case; nothing for any other pattern. For such a pattern the general matcher answers exactly
// "the literal occurs in the text, ASCII letters compared without case": an ASCII character of the
// pattern can only ever equal a single ASCII byte of the text.
std::optional<std::string> plain_substring(const Byte* pattern, char32_t escape) {
  if (escape >= 0x80 || escape == kMatchAll || escape == kMatchOne) return std::nullopt;
  if (*pattern != kMatchAll) return std::nullopt;
  std::string literal;
  const Byte* p = pattern + 1;
  for (;;) {
    Byte c = *p;
    if (c == 0 || c >= 0x80 || c == kMatchOne) return std::nullopt;
    if (c == kMatchAll) {
      if (p[1] != 0) return std::nullopt;
      return literal;
    }
    if (escape != 0 && c == escape) {
      c = p[1];
      if (c == 0 || c >= 0x80) return std::nullopt;
      ++p;
    }
    literal.push_back(static_cast<char>(ascii_lower(c)));
    ++p;
  }
}

bool equal_folded(const Byte* text, const Byte* lower_literal, size_t length) {
  for (size_t k = 0; k < length; ++k) {
    if (ascii_lower(text[k]) != lower_literal[k]) return false;
  }
  return true;
}

// Whether the lower-case ASCII literal occurs in the first `size` bytes of `text`, ASCII letters
// compared without case. Candidates are filtered on the literal's first and last character.
bool contains_folded(const Byte* text, size_t size, const std::string& literal) {
  const size_t n = literal.size();
  if (n == 0) return true;
  if (n > size) return false;
  const auto* needle = reinterpret_cast<const Byte*>(literal.data());
  const Byte first = needle[0];
  const Byte last = needle[n - 1];
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i first_lower = _mm_set1_epi8(static_cast<char>(first));
  const __m128i first_upper = _mm_set1_epi8(static_cast<char>(ascii_upper(first)));
  const __m128i last_lower = _mm_set1_epi8(static_cast<char>(last));
  const __m128i last_upper = _mm_set1_epi8(static_cast<char>(ascii_upper(last)));
  // Both 16-byte loads stay inside the text.
  for (; i + n - 1 + 16 <= size; i += 16) {
    const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + n - 1));
    const __m128i head_hit = _mm_or_si128(_mm_cmpeq_epi8(head, first_lower), _mm_cmpeq_epi8(head, first_upper));
    const __m128i tail_hit = _mm_or_si128(_mm_cmpeq_epi8(tail, last_lower), _mm_cmpeq_epi8(tail, last_upper));
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(head_hit, tail_hit)));
    while (mask != 0) {
      const unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));
      if (equal_folded(text + i + bit + 1, needle + 1, n - 1)) return true;
      mask &= mask - 1;
    }
  }
#endif
  for (; i + n <= size; ++i) {
    if (ascii_lower(text[i]) == first && equal_folded(text + i + 1, needle + 1, n - 1)) return true;
  }
  return false;
}

// What is kept between rows for one pattern argument (with the escape it was read with).
struct PreparedPattern {
  char32_t escape = 0;
  std::optional<std::string> literal;
};

void delete_prepared(void* p) { delete static_cast<PreparedPattern*>(p); }

bool matches(const Byte* pattern, const Byte* text, char32_t escape, const std::optional<std::string>& literal) {
  if (literal) return contains_folded(text, std::strlen(reinterpret_cast<const char*>(text)), *literal);
  return pattern_compare(pattern, text, wildcards_for(escape)) == Outcome::Match;
}

void like_function(sqlite3_context* context, int /*argc*/, sqlite3_value** argv) {
  sqlite3* db = sqlite3_context_db_handle(context);
  const int pattern_bytes = sqlite3_value_bytes(argv[0]);
  if (pattern_bytes > sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1)) {
    sqlite3_result_error(context, "LIKE or GLOB pattern too complex", -1);
    return;
  }
  const Byte* escape_text = sqlite3_value_text(argv[2]);
  if (escape_text == nullptr) return;
  // The escape must be exactly one character, counted as SQLite counts them.
  int escape_length = 0;
  for (const Byte* z = escape_text; *z != 0; ++escape_length) {
    if (*z++ >= 0xC0) {
      while ((*z & 0xC0) == 0x80) ++z;
    }
  }
  if (escape_length != 1) {
    sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
    return;
  }
  const char32_t escape = read_char(escape_text);

  const Byte* pattern = sqlite3_value_text(argv[0]);
  const Byte* text = sqlite3_value_text(argv[1]);
  if (pattern == nullptr || text == nullptr) return;

  const auto* kept = static_cast<const PreparedPattern*>(sqlite3_get_auxdata(context, 0));
  if (kept != nullptr && kept->escape == escape) {
    sqlite3_result_int(context, matches(pattern, text, escape, kept->literal) ? 1 : 0);
    return;
  }
  auto prepared = std::make_unique<PreparedPattern>();
  prepared->escape = escape;
  prepared->literal = plain_substring(pattern, escape);
  sqlite3_result_int(context, matches(pattern, text, escape, prepared->literal) ? 1 : 0);
  // Kept for the next rows while the pattern argument stays the same; SQLite may free it at once.
  sqlite3_set_auxdata(context, 0, prepared.release(), delete_prepared);
}

}  // namespace

bool like_matches(const char* pattern, const char* text, char32_t escape) {
  const auto* p = reinterpret_cast<const Byte*>(pattern);
  return matches(p, reinterpret_cast<const Byte*>(text), escape, plain_substring(p, escape));
}

Status install_like(sql::Connection& connection) {
  const int rc = sqlite3_create_function_v2(connection.handle(), "like", 3,
                                            SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                            like_function, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return connection.last_error();
  return {};
}

}  // namespace larkspan::index
