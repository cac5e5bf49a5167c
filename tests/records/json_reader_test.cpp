// The JSON reader's error texts and positions, and its value readers.

#include <gtest/gtest.h>

#include <string>

#include "records/item.hpp"
#include "records/json_reader.hpp"
#include "records/operation.hpp"
#include "records/settings.hpp"
#include "support/error_texts.hpp"

namespace larkspan::records {
namespace {

using testing::error_text;

// Pins the exact wording and position of errors raised while JSON text is read, and the values
// that come out when reading succeeds. Rows of a table go through read_settings as whole
// documents, while the later tests mostly drive a JsonReader directly on one value. A reader keeps
// its place in the text, so each text gets its own reader, and finish after a value confirms that
// nothing is left over. Lines count from 1 and a column is the number of bytes taken on that line,
// so column 0 means nothing was taken yet.
struct ErrorCase {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores, as googletest requires.
  const char* name;
  std::string input;
  // The whole message with its position; it is compared for equality, not as a prefix.
  std::string expected;
};

// Keeps the error and drops the settings; 0 merely marks success, since the callers look at
// nothing but the error text.
Result<int> read_as_settings(std::string_view text) {
  auto s = read_settings(text);
  if (!s) return s.error();
  return 0;
}

class SettingsTextErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(SettingsTextErrors, ReportsMessageAndPosition) {
  const ErrorCase& c = GetParam();
  EXPECT_EQ(error_text(read_as_settings(c.input)), c.expected) << c.input;
}

// The three required lists, all empty, in 43 bytes. Text appended to it starts at column 44, so
// the x of " x" is reported at column 45.
const std::string kMinimalSettings = R"({"sources":[],"launchers":[],"mappings":[]})";

// A value of the wrong type is reported after a scalar but before an opening bracket: past the 11
// bytes of {"sources": the string "x" gives column 14 and {} gives 11. A repeated key is reported
// at its second closing quote, and a missing field at the brace that closes its object, naming the
// first one missing. In deep_unknown_value the outer object is level 1, so 127 brackets still fit
// and the 128th, at column 5 + 128 = 133, is refused.
INSTANTIATE_TEST_SUITE_P(
    Records, SettingsTextErrors,
    ::testing::Values(
        ErrorCase{"empty_object", "{}", "missing field `sources` at line 1 column 2"},
        ErrorCase{"only_sources", R"({"sources":[]})", "missing field `launchers` at line 1 column 14"},
        ErrorCase{"missing_on_later_line", "{\n  \"sources\": [],\n  \"launchers\": []\n}",
                  "missing field `mappings` at line 4 column 1"},
        ErrorCase{"duplicate", R"({"english":true,"english":false})", "duplicate field `english` at line 1 column 25"},
        ErrorCase{"duplicate_after_null",
                  R"({"default_launcher":null,"default_launcher":"a","sources":[],"launchers":[],"mappings":[]})",
                  "duplicate field `default_launcher` at line 1 column 43"},
        ErrorCase{"string_for_list", R"({"sources":"x"})",
                  "invalid type: string \"x\", expected a sequence at line 1 column 14"},
        ErrorCase{"integer_for_list_on_line_2", "{\n  \"sources\": 5\n}",
                  "invalid type: integer `5`, expected a sequence at line 2 column 14"},
        ErrorCase{"null_for_default_bool", R"({"watch_enabled":null})",
                  "invalid type: null, expected a boolean at line 1 column 21"},
        ErrorCase{"array_for_struct", "[]", "invalid type: sequence, expected struct Settings at line 1 column 0"},
        ErrorCase{"map_for_list", R"({"sources":{}})", "invalid type: map, expected a sequence at line 1 column 11"},
        ErrorCase{"list_for_map", R"({"instance_defaults":[]})",
                  "invalid type: sequence, expected a map at line 1 column 21"},
        ErrorCase{"lower_case_source_kind", R"({"sources":[{"path":"/m","kind":"root"}]})",
                  "unknown variant `root`, expected `Root` or `Custom` at line 1 column 38"},
        ErrorCase{"unknown_launcher_kind", R"({"sources":[],"launchers":[{"kind":"PCL2"}]})",
                  "unknown variant `PCL2`, expected one of `Pcl2`, `Hmcl`, `PclCe` at line 1 column 41"},
        ErrorCase{"checked_ms_fraction", R"({"sources":[],"launchers":[{"checked_ms":1.5}]})",
                  "invalid type: floating point `1.5`, expected i64 at line 1 column 44"},
        ErrorCase{"checked_ms_two_to_63", R"({"sources":[],"launchers":[{"checked_ms":9223372036854775808}]})",
                  "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 60"},
        ErrorCase{"missing_checked_ms",
                  R"({"sources":[],"launchers":[{"id":"l","kind":"Hmcl","executable":"/h","working_dir":"/w","root":"/r"}]})",
                  "missing field `checked_ms` at line 1 column 100"},
        ErrorCase{"script_empty_object", R"({"sources":[],"launchers":[],"mappings":[{"script":{}}]})",
                  "missing field `path` at line 1 column 53"},
        ErrorCase{"trailing_characters", kMinimalSettings + " x", "trailing characters at line 1 column 45"},
        ErrorCase{"second_value", kMinimalSettings + "\n{}", "trailing characters at line 2 column 1"},
        ErrorCase{"empty_text", "", "EOF while parsing a value at line 1 column 0"},
        ErrorCase{"missing_colon", R"({"sources" [])", "expected `:` at line 1 column 12"},
        ErrorCase{"trailing_comma", R"({"sources":[],})", "trailing comma at line 1 column 15"},
        ErrorCase{"missing_comma", R"({"sources":[] "launchers":[]})", "expected `,` or `}` at line 1 column 15"},
        ErrorCase{"unquoted_key", R"({sources:[]})", "key must be a string at line 1 column 2"},
        ErrorCase{"unterminated_string", R"({"sour)", "EOF while parsing a string at line 1 column 6"},
        ErrorCase{"unterminated_object", R"({"sources":[])", "EOF while parsing an object at line 1 column 13"},
        ErrorCase{"leading_zero", R"({"x":01})", "invalid number at line 1 column 7"},
        ErrorCase{"bad_literal", R"({"x":nul})", "expected value at line 1 column 9"},
        ErrorCase{"bad_escape", R"({"x":"\q"})", "invalid escape at line 1 column 8"},
        ErrorCase{"lone_surrogate", R"({"x":"\ud800"})", "unpaired surrogate in hex escape at line 1 column 12"},
        ErrorCase{"control_character", "{\"x\":\"a\x01\"}",
                  "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 8"},
        ErrorCase{"invalid_utf8_in_string", "{\"x\":\"a\xff\"}", "invalid UTF-8 in string at line 1 column 8"},
        ErrorCase{"deep_unknown_value", "{\"x\":" + std::string(200, '['),
                  "JSON nesting deeper than 128 levels at line 1 column 133"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

TEST(JsonReader, DepthLimitStopsDeepNestingOfEveryContainerKind) {
  for (const char open : {'[', '{'}) {
    std::string text;
    // Far beyond the limit of 128, so a reader that recursed once per level without checking would
    // risk running out of stack here.
    for (int i = 0; i < 100000; ++i) {
      text.push_back(open);
      // An object needs a key and a colon before the next value can open, so each brace level
      // takes five bytes.
      if (open == '{') text += "\"k\":";
    }
    JsonReader reader(text);
    const Status s = reader.skip_value();
    ASSERT_FALSE(s.ok());
    // Compares the start of the message alone, because the position depends on the container: the
    // 129th bracket is byte 129, the 129th brace is byte 128 * 5 + 1 = 641.
    EXPECT_EQ(s.error().message().rfind("JSON nesting deeper than 128 levels", 0), 0u) << s.error().message();
  }
  // Exactly the limit is fine.
  const std::string deepest = std::string(128, '[') + std::string(128, ']');
  // The innermost pair is an empty array at level 128, so the limit is inclusive.
  JsonReader reader(deepest);
  EXPECT_TRUE(reader.skip_value().ok());
  EXPECT_TRUE(reader.finish().ok());
}

TEST(JsonReader, NumberDescriptionsInTypeErrors) {
  struct Case {
    std::string input;
    std::string expected;
  };
  // A whole number that fits 64 bits but not the target is an "invalid value"; one with a fraction
  // or exponent, a negative zero, or one beyond 64 bits is a floating point of "invalid type".
  // That is why 2^64 is shown with ".0". 1e400 exceeds a double and fails before types are
  // compared. The string is escaped again in the message, so its line feed shows as a backslash
  // and n.
  const Case cases[] = {
      {"-1", "invalid value: integer `-1`, expected u64 at line 1 column 2"},
      {"1.5", "invalid type: floating point `1.5`, expected u64 at line 1 column 3"},
      {"1e2", "invalid type: floating point `100.0`, expected u64 at line 1 column 3"},
      {"-0", "invalid type: floating point `-0.0`, expected u64 at line 1 column 2"},
      {"18446744073709551616",
       "invalid type: floating point `18446744073709551616.0`, expected u64 at line 1 column 20"},
      {"1e400", "number out of range at line 1 column 5"},
      {"true", "invalid type: boolean `true`, expected u64 at line 1 column 4"},
      {R"("a\"b\n")", "invalid type: string \"a\\\"b\\n\", expected u64 at line 1 column 8"},
  };
  for (const Case& c : cases) {
    JsonReader reader(c.input);
    EXPECT_EQ(error_text(reader.read_u64()), c.expected) << c.input;
  }
  // 2^64 - 1, the largest u64, must come back exactly; going through a double would round it up to
  // 2^64.
  JsonReader max("18446744073709551615");
  auto value = max.read_u64();
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(*value, 18446744073709551615ull);

  // Both u32 refusals are range errors on integers: -1 lies below zero and 4294967296 is 2^32, one
  // above the largest u32.
  JsonReader u32_negative("-1");
  EXPECT_EQ(error_text(u32_negative.read_u32()), "invalid value: integer `-1`, expected u32 at line 1 column 2");
  JsonReader u32_large("4294967296");
  EXPECT_EQ(error_text(u32_large.read_u32()), "invalid value: integer `4294967296`, expected u32 at line 1 column 10");
  // The lowest i64 has no positive counterpart, so negating a parsed i64 magnitude would overflow;
  // it must still be read.
  JsonReader i64_min("-9223372036854775808");
  auto min = i64_min.read_i64();
  ASSERT_TRUE(min.ok());
  EXPECT_EQ(*min, INT64_MIN);
  // One below the lowest i64 falls back to a double, whose nearest value is -2^63. The message
  // therefore ends in 808.0 although the input ends in 809.
  JsonReader below_min("-9223372036854775809");
  EXPECT_EQ(error_text(below_min.read_i64()),
            "invalid type: floating point `-9223372036854775808.0`, expected i64 at line 1 column 20");
}

TEST(JsonReader, StringsAreUnescapedToUtf8) {
  JsonReader reader(R"("a\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00中")");
  auto text = reader.read_string();
  ASSERT_TRUE(text.ok()) << text.error().message();
  EXPECT_EQ(*text, "a\"\\/\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80中");
  EXPECT_TRUE(reader.finish().ok());
}

// The reader finds a string's end in blocks of bytes; whatever stops it (the closing quote, an
// escape, a control character, a broken or a multi-byte sequence) must be seen at every offset.
TEST(JsonReader, StringEndsAndStopsAreFoundAtEveryOffset) {
  struct Stop {
    const char* name;
    std::string raw;       // placed after the filler, inside the quotes
    std::string expected;  // the string read, after the filler; empty when reading fails
    std::string error;     // the message without its position; empty when reading succeeds
  };
  const Stop stops[] = {
      {"plain", "", "", ""},
      {"escaped quote", "\\\"x", "\"x", ""},
      {"escaped back slash", "\\\\", "\\", ""},
      {"unicode escape", "\\u00e9", "\xC3\xA9", ""},
      {"two-byte character", "\xC3\xA9", "\xC3\xA9", ""},
      {"four-byte character", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", ""},
      {"control character", "\x01", "", "control character (\\u0000-\\u001F) found while parsing a string"},
      {"broken sequence", "\xC3(", "", "invalid UTF-8 in string"},
      {"lone continuation byte", "\x80", "", "invalid UTF-8 in string"},
  };
  for (const Stop& stop : stops) {
    // Offsets 0 to 40 put the stop at every place within a block of 8, 16 or 32 bytes and carry it
    // over into the next block.
    for (size_t offset = 0; offset <= 40; ++offset) {
      const std::string filler(offset, 'a');
      // The tail after the stop shows that reading resumes properly: it must appear in the result
      // once the escape or character has been handled.
      const std::string text = "\"" + filler + stop.raw + "tail\"";
      JsonReader reader(text);
      auto read = reader.read_string();
      // All rows and offsets share the same assertions, so a failure needs this note to tell which
      // combination broke.
      SCOPED_TRACE(std::string(stop.name) + " after " + std::to_string(offset) + " bytes");
      if (stop.error.empty()) {
        ASSERT_TRUE(read.ok()) << read.error().message();
        EXPECT_EQ(*read, filler + stop.expected + "tail");
        EXPECT_TRUE(reader.finish().ok());
      } else {
        ASSERT_FALSE(read.ok());
        // The position moves with the offset, so it is left out of the comparison.
        EXPECT_EQ(read.error().message().rfind(stop.error, 0), 0u) << read.error().message();
      }
    }
  }
  // A string that never closes, ending at every offset.
  for (size_t length = 0; length <= 40; ++length) {
    const std::string text = "\"" + std::string(length, 'a');
    JsonReader reader(text);
    // The opening quote counts too, hence length + 1: a lone quote ends at column 1 and forty
    // letters at column 41.
    EXPECT_EQ(error_text(reader.read_string()),
              "EOF while parsing a string at line 1 column " + std::to_string(length + 1));
  }
}

TEST(JsonReader, UnknownKeysAreSkippedWithAnyValue) {
  // Unknown keys stand before, between and after the known ones, so skipping must leave the reader
  // exactly at the next comma or closing brace. The nested value mixes arrays, objects, an
  // exponent, null and an escape.
  const std::string text =
      R"({"newer":{"a":[1,-2.5e3,{"b":null}],"c":"\u0041"},"sources":[],"launchers":[],"x":true,"mappings":[],"y":[]})";
  auto settings = read_settings(text);
  ASSERT_TRUE(settings.ok()) << settings.error().message();
  // The three lists are empty in the text and all other settings are absent, so the result must
  // equal a default-built Settings.
  EXPECT_EQ(*settings, Settings{});
}

// Skipping discards a value but still applies the grammar; otherwise a malformed document would
// pass whenever the damage sat under an unknown key.
TEST(JsonReader, SkippedValueMustStillBeWellFormed) {
  // The comma is byte 8, but the error is known only at the closing bracket, byte 9. In the next
  // text the 1 found in place of a colon is byte 11.
  EXPECT_EQ(error_text(read_as_settings(R"({"x":[1,]})")), "trailing comma at line 1 column 9");
  EXPECT_EQ(error_text(read_as_settings(R"({"x":{"a" 1}})")), "expected `:` at line 1 column 11");
}

}  // namespace
}  // namespace larkspan::records
