/*
 * Tables of inputs and expected results for turning path bytes into displayable UTF-8, cutting a
 * path back to its final name, and converting seconds and nanoseconds to milliseconds. The
 * functions under test share no state, so a new case is just one more row or line.
 */
#include <gtest/gtest.h>

#include "platform/file_time.hpp"
#include "platform/path_text.hpp"

namespace larkspan::platform {
namespace {

constexpr const char* kFffd = "\xEF\xBF\xBD";

struct Utf8Case {
  std::string bytes;
  std::string shown;
  bool valid;
};

TEST(PathText, InvalidSequencesBecomeReplacementCharacters) {
  const std::string r = kFffd;
  // A well-formed start of a sequence collapses into one replacement, while a byte that cannot
  // continue what came before counts on its own. F0 9F 98 therefore gives one, but F4 90 80 80
  // gives four, because 90 may not follow F4. The last row passes an explicit length, since a
  // plain literal would end at the NUL.
  const Utf8Case cases[] = {
      {"/saves/World", "/saves/World", true},
      {"/存档/Ω\xF0\x9F\x98\x80", "/存档/Ω\xF0\x9F\x98\x80", true},
      {"/a/\xFF\xFE", "/a/" + r + r, false},       // bytes that never occur in UTF-8
      {"/a/\xE4\xB8", "/a/" + r, false},           // truncated sequence: one maximal subpart
      {"/a/\xE4\xB8x", "/a/" + r + "x", false},    // truncated before an ASCII byte
      {"\xC0\xAF", r + r, false},                  // overlong '/'
      {"\xED\xA0\x80", r + r + r, false},          // encoded surrogate U+D800
      {"\xF4\x90\x80\x80", r + r + r + r, false},  // above U+10FFFF
      {"\xF0\x9F\x98", r, false},                  // truncated four-byte sequence
      {"\x80x", r + "x", false},                   // lone continuation byte
      {std::string("a\0b", 3), std::string("a\0b", 3), true},
  };
  for (const Utf8Case& c : cases) {
    EXPECT_EQ(lossy_utf8(c.bytes), c.shown) << c.bytes;
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
  }
  EXPECT_EQ(shown_path(std::filesystem::path("/x/\xFF")), "/x/" + r);
}

TEST(PathText, FinalNameDropsTrailingSeparatorsAndDots) {
  struct Case {
    std::string_view path;
    std::string_view kept;
  };
  // A dot is dropped only when it is a whole component, so ".b", "b." and ".." stay. Something
  // must remain of a non-empty path: "//" keeps one slash and "./" keeps its dot.
  const Case cases[] = {
      {"/a/link", "/a/link"},
      {"/a/link/", "/a/link"},
      {"/a/link//", "/a/link"},
      {"/a/link/.", "/a/link"},
      {"/a/link/././/", "/a/link"},
      {"/a/.b", "/a/.b"},
      {"/a/b.", "/a/b."},
      {"/a/..", "/a/.."},
      {"/", "/"},
      {"//", "/"},
      {"/.", "/"},
      {".", "."},
      {"./", "."},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(with_final_name(c.path), c.kept) << c.path;
}

TEST(FileTime, WholeMillisecondsAndTimesBefore1970) {
  EXPECT_EQ(file_time_ms({0, 0}), std::optional<int64_t>(0));
  EXPECT_EQ(file_time_ms({1, 999999999}), std::optional<int64_t>(1999));
  EXPECT_EQ(file_time_ms({1700000000, 123456789}), std::optional<int64_t>(1700000000123));
  // One second before 1970 plus 999999999 ns is still 1 ns too early, so there is no value.
  // clock_time_ms gives 0 for such times instead. Both drop partial milliseconds: 2 s and 1500000
  // ns is 2001.
  EXPECT_EQ(file_time_ms({-1, 999999999}), std::nullopt);
  EXPECT_EQ(file_time_ms({-86400, 0}), std::nullopt);

  EXPECT_EQ(clock_time_ms({-1, 500000000}), 0);
  EXPECT_EQ(clock_time_ms({-100000, 0}), 0);
  EXPECT_EQ(clock_time_ms({2, 1500000}), 2001);
}

}  // namespace
}  // namespace larkspan::platform
