/*
 * Reads JSON text strictly from front to back: the public read methods share one cursor, pos_,
 * which is never moved back, so a failed read leaves the reader partway through a token. Each
 * value read first goes through prepare_value and expect_value_start, then looks at one byte to
 * decide whether the value has the wanted type. Open containers sit on frames_: begin_object and
 * begin_array push, next_key and next_element pop when they meet the closing bracket. A key leaves
 * colon_pending_ set, and the next value read consumes the colon, so keys and values must be asked
 * for in turn. Strings take a fast path that returns a view into the text and fall back to a
 * decoding path for escapes and errors.
 */
#include "records/json_reader.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "records/utf8.hpp"

namespace larkspan::records {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Returns -1 for a character that is no hex digit, so callers must test the sign before using the
// value.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A string as the "found" part of a type error shows it: in double quotes, with quotation marks, back
// slashes and control characters escaped.
std::string quoted_for_message(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case 0: out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\u{";
          if (c >= 0x10) out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 0xF]);
          out += "}";
        } else {
          out.push_back(ch);
        }
    }
  }
  out += "\"";
  return out;
}

// Fixed notation of the largest double takes 309 digits and the smallest ones need some 340
// characters, so the buffer has room for any double. A whole number gets ".0" appended, so 3 reads
// as "3.0" and cannot be mistaken for an integer in a type error.
std::string float_text(double value) {
  char buffer[512];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  std::string text(buffer, result.ptr);
  if (std::isfinite(value) && text.find('.') == std::string::npos) text += ".0";
  return text;
}

}  // namespace

// Keeps only a view of the text, so the caller's buffer must outlive the reader and the views it
// hands out.
JsonReader::JsonReader(std::string_view text, std::size_t max_depth) : text_(text), max_depth_(max_depth) {}

// ---- positions and errors ----

JsonReader::Position JsonReader::position_of(std::size_t index) const {
  const std::string_view before = text_.substr(0, index);
  const std::size_t last_newline = before.rfind('\n');
  const std::size_t start_of_line = last_newline == std::string_view::npos ? 0 : last_newline + 1;
  Position p;
  for (std::size_t i = 0; i < start_of_line; ++i) {
    if (before[i] == '\n') ++p.line;
  }
  p.column = index - start_of_line;
  return p;
}

JsonReader::Position JsonReader::position() const { return position_of(pos_); }

// The index is clamped because peek_error passes pos_ + 1, which may lie past the end of the text.
Error JsonReader::error_at(std::size_t index, std::string_view message) const {
  const Position p = position_of(std::min(index, text_.size()));
  std::string text(message);
  text += " at line " + std::to_string(p.line) + " column " + std::to_string(p.column);
  return Error(std::move(text));
}

Error JsonReader::error(std::string_view message) const { return error_at(pos_, message); }

// Points at the offending byte itself (the one not yet consumed).
Error JsonReader::peek_error(std::string_view message) const { return error_at(pos_ + 1, message); }

Error JsonReader::missing_field(std::string_view key) const {
  return error("missing field `" + std::string(key) + "`");
}

Error JsonReader::duplicate_field(std::string_view key) const {
  return error("duplicate field `" + std::string(key) + "`");
}

Error JsonReader::invalid_type(std::string_view found, std::string_view expected) const {
  return error("invalid type: " + std::string(found) + ", expected " + std::string(expected));
}

// ---- tokens ----

void JsonReader::skip_whitespace() {
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
    ++pos_;
  }
}

Status JsonReader::prepare_value() {
  // The colon is taken here and not when the key is read, so an error a caller raises between the
  // two, such as duplicate_field, points right behind the key's closing quote.
  if (colon_pending_) {
    skip_whitespace();
    if (at_end()) return error("EOF while parsing an object");
    if (peek_char() != ':') return peek_error("expected `:`");
    ++pos_;
    colon_pending_ = false;
  }
  skip_whitespace();
  return {};
}

// Must pass before any peek_char, which reads text_[pos_] without a bounds check.
Status JsonReader::expect_value_start() {
  if (at_end()) return error("EOF while parsing a value");
  return {};
}

Status JsonReader::push_frame(bool array) {
  // Callers push before they consume the bracket, so the error points at the bracket that goes too
  // deep. With a limit of 128, the 128th open container is accepted and the 129th is refused.
  if (frames_.size() >= max_depth_) {
    return peek_error("JSON nesting deeper than " + std::to_string(max_depth_) + " levels");
  }
  frames_.push_back(Frame{array, true});
  return {};
}

// Matches byte by byte so the error names the first wrong byte. What follows the word is not
// checked here: in "nullx" the word is accepted and the "x" fails at the next step, be it a key,
// an element or finish().
Status JsonReader::parse_literal(std::string_view word) {
  for (const char expected : word) {
    if (at_end()) return error("EOF while parsing a value");
    if (peek_char() != expected) return peek_error("expected value");
    ++pos_;
  }
  return {};
}

std::size_t plain_run_end(std::string_view text, std::size_t start, bool& high) {
  const char* data = text.data();
  std::size_t i = start;
  unsigned high_bits = 0;
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i slash = _mm_set1_epi8('\\');
  const __m128i control_bits = _mm_set1_epi8(static_cast<char>(0xE0));
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= text.size(); i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    // Marks the bytes that end the run. A byte is below 0x20 exactly when its top three bits are
    // zero: 0x1F & 0xE0 is 0, while 0x20 & 0xE0 is 0x20. This also keeps bytes from 0x80 up from
    // counting as control characters, which a signed compare would get wrong.
    const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, slash)),
                                      _mm_cmpeq_epi8(_mm_and_si128(v, control_bits), zero));
    const auto stop_mask = static_cast<unsigned>(_mm_movemask_epi8(stop));
    const auto high_mask = static_cast<unsigned>(_mm_movemask_epi8(v));
    if (stop_mask != 0) {
      const unsigned k = static_cast<unsigned>(__builtin_ctz(stop_mask));
      // Only bytes before the stop count towards `high`. With the stop at k = 3 the mask is binary
      // 111, so a non-ASCII byte later in the block, outside this string, does not force a UTF-8
      // check.
      high_bits |= high_mask & ((1u << k) - 1u);
      high = high_bits != 0;
      return i + k;
    }
    high_bits |= high_mask;
  }
#endif
  // Handles the last bytes, fewer than 16 after the vector loop, or the whole text where SSE2 is
  // not available. Both loops must stop at the same bytes.
  for (; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(data[i]);
    if (c == '"' || c == '\\' || c < 0x20) break;
    high_bits |= c & 0x80u;
  }
  high = high_bits != 0;
  return i;
}

Result<std::string_view> JsonReader::parse_string_view(std::string& scratch) {
  // Most strings hold no escape: find the closing quote, check the bytes once, and hand out a view.
  bool high = false;
  const std::size_t end = plain_run_end(text_, pos_, high);
  // The fast path needs the run to end at a quote. If it ends elsewhere or the bytes are not valid
  // UTF-8, pos_ has not moved yet, so the slow path starts again at the first byte of the string
  // and can report the exact position of a fault.
  if (end < text_.size() && text_[end] == '"') {
    const std::string_view body = text_.substr(pos_, end - pos_);
    if (!high || is_valid_utf8(body)) {
      pos_ = end + 1;
      return body;
    }
  }
  scratch.clear();
  if (auto status = parse_string_slow(scratch); !status) return status.error();
  return std::string_view(scratch);
}

Result<std::string> JsonReader::parse_string() {
  std::string scratch;
  auto text = parse_string_view(scratch);
  if (!text) return text.error();
  // Equal data pointers mean the text was decoded into scratch, which can then be returned whole.
  // Otherwise the view points into the input and has to be copied. An empty result carries nothing
  // worth reusing, so it takes the copy branch.
  if (!text->empty() && text->data() == scratch.data()) return scratch;
  return std::string(*text);
}

// Expects the opening quote to be consumed already. Each round copies one plain run, then handles
// the single byte that ended it: closing quote, control character, multi-byte sequence or back
// slash.
Status JsonReader::parse_string_slow(std::string& out) {
  for (;;) {
    // Copy a run of plain ASCII at once.
    std::size_t run = pos_;
    while (run < text_.size()) {
      const auto c = static_cast<unsigned char>(text_[run]);
      if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
      ++run;
    }
    out.append(text_.substr(pos_, run - pos_));
    pos_ = run;
    if (at_end()) return error("EOF while parsing a string");
    const auto c = static_cast<unsigned char>(peek_char());
    if (c == '"') {
      ++pos_;
      return {};
    }
    if (c < 0x20) return peek_error("control character (\\u0000-\\u001F) found while parsing a string");
    if (c >= 0x80) {
      // The sequence is checked and appended as a whole. A length of 0 marks invalid bytes, and
      // stopping there also keeps the loop from running on without progress.
      const std::size_t n = utf8_sequence_length(text_, pos_);
      if (n == 0) return peek_error("invalid UTF-8 in string");
      out.append(text_.substr(pos_, n));
      pos_ += n;
      continue;
    }
    // A back slash.
    ++pos_;
    if (at_end()) return error("EOF while parsing a string");
    // The escape character is consumed before it is judged, so the plain error() in the default
    // case still points at that character, as peek_error would have done before the step.
    const char escape = text_[pos_++];
    switch (escape) {
      case '"': out.push_back('"'); break;
      case '\\': out.push_back('\\'); break;
      case '/': out.push_back('/'); break;
      case 'b': out.push_back('\b'); break;
      case 'f': out.push_back('\f'); break;
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      case 'u': {
        const auto read_hex4 = [this]() -> Result<char32_t> {
          char32_t value = 0;
          for (int k = 0; k < 4; ++k) {
            if (at_end()) return error("EOF while parsing a string");
            const int digit = hex_value(peek_char());
            if (digit < 0) return peek_error("invalid escape");
            value = value * 16 + static_cast<char32_t>(digit);
            ++pos_;
          }
          return value;
        };
        auto first = read_hex4();
        if (!first) return first.error();
        char32_t cp = *first;
        // A low surrogate may only come second in a pair, so one standing first is refused.
        if (cp >= 0xDC00 && cp <= 0xDFFF) return error("unpaired surrogate in hex escape");
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          if (text_.substr(pos_, 2) != "\\u") return error("unpaired surrogate in hex escape");
          pos_ += 2;
          auto second = read_hex4();
          if (!second) return second.error();
          if (*second < 0xDC00 || *second > 0xDFFF) return error("unpaired surrogate in hex escape");
          cp = 0x10000 + ((cp - 0xD800) << 10) + (*second - 0xDC00);
        }
        append_utf8(out, cp);
        break;
      }
      default: return error("invalid escape");
    }
  }
}

// Callers must have seen a minus sign or a digit at the current position, since the first byte is
// read without an end check.
Result<JsonReader::Number> JsonReader::parse_number() {
  const std::size_t start = pos_;
  const bool negative = peek_char() == '-';
  if (negative) ++pos_;
  if (at_end()) return error("EOF while parsing a value");
  uint64_t magnitude = 0;
  bool overflow = false;
  // A leading zero must stand alone before a fraction or exponent: "0.5" is accepted, "01" is
  // refused at the "1".
  if (peek_char() == '0') {
    ++pos_;
    if (!at_end() && is_digit(peek_char())) return peek_error("invalid number");
  } else if (is_digit(peek_char())) {
    while (!at_end() && is_digit(peek_char())) {
      const auto digit = static_cast<uint64_t>(peek_char() - '0');
      // Tests before multiplying, so magnitude cannot wrap. At 1844674407370955161 a further 5
      // still fits and gives the largest uint64_t, while a 6 sets overflow. The remaining digits
      // are then only consumed, and the number is read as floating point below.
      if (magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10) overflow = true;
      if (!overflow) magnitude = magnitude * 10 + digit;
      ++pos_;
    }
  } else {
    return peek_error("invalid number");
  }
  bool is_float = false;
  if (!at_end() && peek_char() == '.') {
    ++pos_;
    if (at_end()) return error("EOF while parsing a value");
    if (!is_digit(peek_char())) return peek_error("invalid number");
    while (!at_end() && is_digit(peek_char())) ++pos_;
    is_float = true;
  }
  if (!at_end() && (peek_char() == 'e' || peek_char() == 'E')) {
    ++pos_;
    if (!at_end() && (peek_char() == '+' || peek_char() == '-')) ++pos_;
    if (at_end()) return error("EOF while parsing a value");
    if (!is_digit(peek_char())) return peek_error("invalid number");
    while (!at_end() && is_digit(peek_char())) ++pos_;
    is_float = true;
  }

  Number n;
  if (!is_float && !overflow) {
    constexpr uint64_t kMinMagnitude = uint64_t{1} << 63;
    if (!negative) {
      n.kind = NumberKind::Unsigned;
      n.u = magnitude;
      return n;
    }
    // "-0" and values below the signed range are floating point, as the number types have no other form.
    if (magnitude != 0 && magnitude <= kMinMagnitude) {
      n.kind = NumberKind::Signed;
      // The magnitude 2^63 is the one value whose negation does not fit through int64_t, so the
      // minimum is returned directly.
      n.i = magnitude == kMinMagnitude ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(magnitude);
      return n;
    }
  }
  // strtod needs a terminated string, and the view may be followed by more text, so the token is
  // copied.
  const std::string token(text_.substr(start, pos_ - start));
  errno = 0;
  const double value = std::strtod(token.c_str(), nullptr);
  // "1e400" becomes infinite and is refused. A value too close to zero, such as "1e-400", is
  // accepted as whatever strtod rounds it to.
  if (std::isinf(value)) return error("number out of range");
  n.kind = NumberKind::Float;
  n.f = value;
  return n;
}

// Scalars are consumed so that the type error's position lies behind the offending value; for a
// container it stays in front of the bracket. A malformed scalar returns its own syntax error,
// which callers pass on instead of the type error. The caller must have ruled out the end of the
// text.
Result<std::string> JsonReader::describe_found() {
  switch (peek_char()) {
    case 'n':
      if (auto s = parse_literal("null"); !s) return s.error();
      return std::string("null");
    case 't':
      if (auto s = parse_literal("true"); !s) return s.error();
      return std::string("boolean `true`");
    case 'f':
      if (auto s = parse_literal("false"); !s) return s.error();
      return std::string("boolean `false`");
    case '"': {
      ++pos_;
      auto s = parse_string();
      if (!s) return s.error();
      return "string " + quoted_for_message(*s);
    }
    case '[': return std::string("sequence");
    case '{': return std::string("map");
    default: break;
  }
  if (peek_char() == '-' || is_digit(peek_char())) {
    auto n = parse_number();
    if (!n) return n.error();
    switch (n->kind) {
      case NumberKind::Unsigned: return "integer `" + std::to_string(n->u) + "`";
      case NumberKind::Signed: return "integer `" + std::to_string(n->i) + "`";
      case NumberKind::Float: return "floating point `" + float_text(n->f) + "`";
    }
  }
  return peek_error("expected value");
}

// ---- values ----

Result<bool> JsonReader::take_null() {
  if (auto s = prepare_value(); !s) return s.error();
  if (auto s = expect_value_start(); !s) return s.error();
  // On false the colon and white space are already consumed and colon_pending_ is cleared, so the
  // read that follows starts at the value. An "n" commits to null: "nope" is an error, not false.
  if (peek_char() != 'n') return false;
  if (auto s = parse_literal("null"); !s) return s.error();
  return true;
}

Status JsonReader::begin_object(std::string_view expected) {
  if (auto s = prepare_value(); !s) return s;
  if (auto s = expect_value_start(); !s) return s;
  if (peek_char() != '{') {
    auto found = describe_found();
    if (!found) return found.error();
    return invalid_type(*found, expected);
  }
  if (auto s = push_frame(false); !s) return s;
  ++pos_;
  return {};
}

Result<std::optional<std::string_view>> JsonReader::next_key_view(std::string& scratch) {
  // Needs an object as the innermost open container, because frames_.back() is read and popped
  // without a check.
  skip_whitespace();
  if (at_end()) return error("EOF while parsing an object");
  char c = peek_char();
  if (c == '}') {
    ++pos_;
    frames_.pop_back();
    return std::optional<std::string_view>();
  }
  // A comma is required before each key but the first. A closing brace is accepted above only
  // without a comma before it, so {"a":1,} fails as a trailing comma.
  if (!frames_.back().first) {
    if (c != ',') return peek_error("expected `,` or `}`");
    ++pos_;
    skip_whitespace();
    if (at_end()) return error("EOF while parsing an object");
    c = peek_char();
    if (c == '}') return peek_error("trailing comma");
  }
  if (c != '"') return peek_error("key must be a string");
  frames_.back().first = false;
  ++pos_;
  auto key = parse_string_view(scratch);
  if (!key) return key.error();
  colon_pending_ = true;
  return std::optional<std::string_view>(*key);
}

Result<std::optional<std::string>> JsonReader::next_key() {
  std::string scratch;
  auto key = next_key_view(scratch);
  if (!key) return key.error();
  if (!key->has_value()) return std::optional<std::string>();
  // The copy is needed because the view may point into the local scratch.
  return std::optional<std::string>(std::string(**key));
}

Status JsonReader::begin_array(std::string_view expected) {
  if (auto s = prepare_value(); !s) return s;
  if (auto s = expect_value_start(); !s) return s;
  if (peek_char() != '[') {
    auto found = describe_found();
    if (!found) return found.error();
    return invalid_type(*found, expected);
  }
  if (auto s = push_frame(true); !s) return s;
  ++pos_;
  return {};
}

Result<bool> JsonReader::next_element() {
  skip_whitespace();
  if (at_end()) return error("EOF while parsing a list");
  if (peek_char() == ']') {
    ++pos_;
    frames_.pop_back();
    return false;
  }
  if (!frames_.back().first) {
    if (peek_char() != ',') return peek_error("expected `,` or `]`");
    ++pos_;
    skip_whitespace();
    if (at_end()) return error("EOF while parsing a list");
    if (peek_char() == ']') return peek_error("trailing comma");
  }
  // Only the separator is dealt with here. In "[,1]" the first call returns true, and the value
  // read that follows rejects the comma.
  frames_.back().first = false;
  return true;
}

Status JsonReader::skip_value() {
  // Iterative, so that only the depth limit bounds how deep a skipped value may nest.
  const std::size_t base = frames_.size();
  std::string scratch;
  for (;;) {
    if (auto s = prepare_value(); !s) return s;
    if (auto s = expect_value_start(); !s) return s;
    const char c = peek_char();
    if (c == '{' || c == '[') {
      if (auto s = push_frame(c == '['); !s) return s;
      ++pos_;
    } else if (c == '"') {
      ++pos_;
      // Skipped strings are still fully checked, so a bad escape or invalid UTF-8 fails here as it
      // would in a read.
      if (auto s = parse_string_view(scratch); !s) return s.error();
    } else if (c == '-' || is_digit(c)) {
      if (auto n = parse_number(); !n) return n.error();
    } else if (c == 't') {
      if (auto s = parse_literal("true"); !s) return s;
    } else if (c == 'f') {
      if (auto s = parse_literal("false"); !s) return s;
    } else if (c == 'n') {
      if (auto s = parse_literal("null"); !s) return s;
    } else {
      return peek_error("expected value");
    }
    // Move on to the next value inside an open container, closing the ones that end here.
    for (;;) {
      if (frames_.size() == base) return {};
      if (frames_.back().array) {
        auto more = next_element();
        if (!more) return more.error();
        if (*more) break;
      } else {
        auto key = next_key_view(scratch);
        if (!key) return key.error();
        if (key->has_value()) break;
      }
    }
  }
}

Result<std::string> JsonReader::read_string(std::string_view expected) {
  if (auto s = prepare_value(); !s) return s.error();
  if (auto s = expect_value_start(); !s) return s.error();
  if (peek_char() != '"') {
    auto found = describe_found();
    if (!found) return found.error();
    return invalid_type(*found, expected);
  }
  // Steps over the opening quote, which the string parsers expect to be behind them.
  ++pos_;
  return parse_string();
}

Result<std::string_view> JsonReader::read_string_view(std::string& scratch, std::string_view expected) {
  if (auto s = prepare_value(); !s) return s.error();
  if (auto s = expect_value_start(); !s) return s.error();
  if (peek_char() != '"') {
    auto found = describe_found();
    if (!found) return found.error();
    return invalid_type(*found, expected);
  }
  ++pos_;
  return parse_string_view(scratch);
}

Result<std::filesystem::path> JsonReader::read_path() {
  auto text = read_string("path string");
  if (!text) return text.error();
  return std::filesystem::path(std::move(*text));
}

Result<bool> JsonReader::read_bool() {
  if (auto s = prepare_value(); !s) return s.error();
  if (auto s = expect_value_start(); !s) return s.error();
  if (peek_char() == 't') {
    if (auto s = parse_literal("true"); !s) return s.error();
    return true;
  }
  if (peek_char() == 'f') {
    if (auto s = parse_literal("false"); !s) return s.error();
    return false;
  }
  auto found = describe_found();
  if (!found) return found.error();
  return invalid_type(*found, "a boolean");
}

Result<JsonReader::Number> JsonReader::read_number(std::string_view expected) {
  if (auto s = prepare_value(); !s) return s.error();
  if (auto s = expect_value_start(); !s) return s.error();
  if (peek_char() == '-' || is_digit(peek_char())) return parse_number();
  auto found = describe_found();
  if (!found) return found.error();
  return invalid_type(*found, expected);
}

Result<uint64_t> JsonReader::read_u64() {
  auto n = read_number("u64");
  if (!n) return n.error();
  switch (n->kind) {
    case NumberKind::Unsigned: return n->u;
    // The number is already consumed, so range errors point behind it. Only integers written
    // without fraction or exponent pass: 1.0 and -0 are floating point and get the type error
    // below, as does 18446744073709551616, one past the range.
    case NumberKind::Signed: return error("invalid value: integer `" + std::to_string(n->i) + "`, expected u64");
    case NumberKind::Float: break;
  }
  return invalid_type("floating point `" + float_text(n->f) + "`", "u64");
}

Result<uint32_t> JsonReader::read_u32() {
  auto n = read_number("u32");
  if (!n) return n.error();
  switch (n->kind) {
    case NumberKind::Unsigned:
      if (n->u <= std::numeric_limits<uint32_t>::max()) return static_cast<uint32_t>(n->u);
      return error("invalid value: integer `" + std::to_string(n->u) + "`, expected u32");
    case NumberKind::Signed: return error("invalid value: integer `" + std::to_string(n->i) + "`, expected u32");
    case NumberKind::Float: break;
  }
  return invalid_type("floating point `" + float_text(n->f) + "`", "u32");
}

Result<int64_t> JsonReader::read_i64() {
  auto n = read_number("i64");
  if (!n) return n.error();
  switch (n->kind) {
    case NumberKind::Unsigned:
      // Non-negative numbers arrive as unsigned even here, so the upper bound is checked before
      // the cast: 9223372036854775807 passes and 9223372036854775808 is refused.
      if (n->u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return static_cast<int64_t>(n->u);
      return error("invalid value: integer `" + std::to_string(n->u) + "`, expected i64");
    case NumberKind::Signed: return n->i;
    case NumberKind::Float: break;
  }
  return invalid_type("floating point `" + float_text(n->f) + "`", "i64");
}

// Call it after the outermost value has been read. For "1 x" the error gives column 3, the "x"
// itself.
Status JsonReader::finish() {
  skip_whitespace();
  if (!at_end()) return peek_error("trailing characters");
  return {};
}

}  // namespace larkspan::records
