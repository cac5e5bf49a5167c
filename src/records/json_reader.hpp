#pragma once
// A pull reader for the program's JSON records. It walks the text token by token, so a record reader
// decides at each step what it expects, and every error it reports ends with the position where reading
// stopped (" at line L column C"; lines from 1, columns in bytes consumed on that line).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/error.hpp"

namespace larkspan::records {

// Deeper nesting than this is refused, so a hostile "[[[[..." is an error instead of a stack overflow.
inline constexpr std::size_t kMaxJsonDepth = 128;

class JsonReader {
 public:
  explicit JsonReader(std::string_view text, std::size_t max_depth = kMaxJsonDepth);

  // Consumes a null and returns true when the next value is null; otherwise consumes nothing.
  Result<bool> take_null();

  // Opens an object; any other value fails with "invalid type: {found}, expected {expected}".
  Status begin_object(std::string_view expected);
  // The next member's key (unescaped), or nothing after the object's closing brace was consumed.
  // The member's value must then be read or skipped before asking for the next key.
  Result<std::optional<std::string>> next_key();
  // The same, without a copy: the view points into the text, or into `scratch` when the key holds
  // escapes. It stays valid until the reader or `scratch` is used again.
  Result<std::optional<std::string_view>> next_key_view(std::string& scratch);

  // Opens an array; any other value fails like begin_object.
  Status begin_array(std::string_view expected);
  // True when another element follows (read it next), false after the closing bracket was consumed.
  Result<bool> next_element();

  // Skips one well-formed value of any type (still bounded by the depth limit).
  Status skip_value();

  Result<std::string> read_string(std::string_view expected = "a string");
  // The same, without a copy: the view points into the text, or into `scratch` when the string
  // holds escapes.
  Result<std::string_view> read_string_view(std::string& scratch, std::string_view expected = "a string");
  // Any string is taken as the path's text.
  Result<std::filesystem::path> read_path();
  Result<bool> read_bool();
  Result<uint64_t> read_u64();
  Result<uint32_t> read_u32();
  Result<int64_t> read_i64();

  // Only white space may follow the value: anything else fails with "trailing characters".
  Status finish();

  struct Position {
    uint64_t line = 1;
    uint64_t column = 0;
  };
  // Where reading stopped: after the last consumed byte.
  Position position() const;

  // An error with the given message followed by the current position.
  Error error(std::string_view message) const;
  Error missing_field(std::string_view key) const;
  Error duplicate_field(std::string_view key) const;

 private:
  enum class NumberKind { Unsigned, Signed, Float };
  struct Number {
    NumberKind kind = NumberKind::Unsigned;
    uint64_t u = 0;
    int64_t i = 0;
    double f = 0;
  };
  struct Frame {
    bool array = false;
    bool first = true;
  };

  Position position_of(std::size_t index) const;
  Error error_at(std::size_t index, std::string_view message) const;
  Error peek_error(std::string_view message) const;

  void skip_whitespace();
  bool at_end() const { return pos_ >= text_.size(); }
  char peek_char() const { return text_[pos_]; }
  // Consumes the colon of a key read by next_key, then skips white space before the value.
  Status prepare_value();
  Status expect_value_start();
  Status push_frame(bool array);

  Status parse_literal(std::string_view rest);
  Result<std::string> parse_string();
  // An unescaped string is returned as a view into the text; one with escapes is decoded into `scratch`.
  Result<std::string_view> parse_string_view(std::string& scratch);
  // Decodes the rest of a string from the current position onto `out` (escapes, UTF-8 checks, errors).
  Status parse_string_slow(std::string& out);
  Result<Number> parse_number();
  // Consumes a scalar (or nothing for a container) and describes it as serde-style "found" text.
  Result<std::string> describe_found();
  Error invalid_type(std::string_view found, std::string_view expected) const;
  Result<Number> read_number(std::string_view expected);

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t max_depth_;
  std::vector<Frame> frames_;
  bool colon_pending_ = false;
};

// Length of the run of bytes from `start` that a string can hold unescaped: it ends at a quote, a back
// slash, a control character or the end of the text. `high` tells whether the run has a byte >= 0x80.
std::size_t plain_run_end(std::string_view text, std::size_t start, bool& high);

}  // namespace larkspan::records
