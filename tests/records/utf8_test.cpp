#include "records/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace larkspan::records {
namespace {

// Checked one sequence at a time, with nothing skipped: what the quick paths must agree with.
bool valid_by_sequences(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = utf8_sequence_length(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// Every lead byte with second and third bytes at the edges of their ranges, alone and after up to
// nine ASCII bytes (so that it falls at each place of an eight-byte word, and past the last whole
// word), cut short and followed by more text.
TEST(Utf8, QuickPathsAgreeWithCheckingEachSequence) {
  const unsigned char edges[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xFF};
  std::size_t checked = 0;
  for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
    for (const unsigned char second : edges) {
      for (const unsigned char third : edges) {
        for (std::size_t before = 0; before <= 9; ++before) {
          for (const std::string_view after : {"", "abcdefghij", "\xC3\xA9z", "\xE4\xB8\x96"}) {
            std::string text(before, 'a');
            text += static_cast<char>(lead);
            text += static_cast<char>(second);
            text += static_cast<char>(third);
            text += after;
            for (const std::size_t size : {before + 1, before + 2, before + 3, text.size()}) {
              const std::string_view cut = std::string_view(text).substr(0, size);
              ASSERT_EQ(is_valid_utf8(cut), valid_by_sequences(cut))
                  << "lead " << lead << " then " << int(second) << " " << int(third) << " after " << before;
              ++checked;
            }
          }
        }
      }
    }
  }
  EXPECT_GT(checked, 100000U);
}

TEST(Utf8, KnownTexts) {
  struct Case {
    std::string_view text;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain ascii text of some length", true},
      {"Мир Ёлка Élan Über Ωmega", true},
      {"模组 世界 生存 建筑 and words between them", true},
      {"\xF0\x9F\x98\x80 emoji", true},
      {"surrogate \xED\xA0\x80 half", false},
      {"overlong \xE0\x80\xAF slash", false},
      {"overlong \xC0\xAF slash", false},
      {"beyond \xF4\x90\x80\x80 the last", false},
      {"cut short \xE4\xB8", false},
      {"lone continuation \x80 byte", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_valid_utf8(c.text), c.valid) << c.text;
}

}  // namespace
}  // namespace larkspan::records
