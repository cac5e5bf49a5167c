/*
 * Pins lower casing to ICU's full mapping, and pattern building, trimming and counting to literal
 * results. Lower casing is tested three ways: by chosen pairs, by a sweep over the scalar values,
 * and by random joins of awkward pieces. The last two build a string, give it to both lower_case
 * and reference_lower_case, and require equal bytes, so a faster path in lower_case must not
 * change the output.
 */
#include <gtest/gtest.h>
#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/utf8.h>

#include <random>
#include <string>
#include <vector>

#include "index/text_fold.hpp"

namespace larkspan::index {
namespace {

TEST(TextFold, LowerCaseUsesTheFullUnicodeMapping) {
  struct Case {
    std::string text, lowered;
  };
  const Case cases[] = {
      {"MyWorld 1.20", "myworld 1.20"},
      {"ПРИВЕТ Мир", "привет мир"},
      {"ÉCOLE Ärger", "école ärger"},
      {"İ", "i\xCC\x87"},    // U+0130 becomes i and a combining dot
      {"ΟΔΟΣ Σ", "οδος σ"},  // final sigma at a word end, plain sigma alone
      {"中文名称", "中文名称"},
  };
  for (const Case& c : cases) EXPECT_EQ(lower_case(c.text), c.lowered) << c.text;
}

// The mapper that the fast path must agree with: ICU's context-aware full mapping, root locale.
std::string reference_lower_case(const std::string& text) {
  std::string result;
  // The sink appends to result through this pointer, so result has to outlive it.
  icu::StringByteSink<std::string> sink(&result);
  UErrorCode status = U_ZERO_ERROR;
  icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), sink, nullptr,
                            status);
  EXPECT_TRUE(U_SUCCESS(status));
  return result;
}

void append_code_point(std::string& text, UChar32 c) {
  uint8_t encoded[U8_MAX_LENGTH];
  int32_t n = 0;
  // The macro writes at offset n and advances it without checking bounds or validity, so c must be
  // a scalar value. The longest encoding, four bytes, just fills the buffer.
  U8_APPEND_UNSAFE(encoded, n, c);
  text.append(reinterpret_cast<const char*>(encoded), static_cast<size_t>(n));
}

TEST(TextFold, LowerCaseAgreesWithTheFullMappingForEveryCodePoint) {
  // Every scalar value, in runs of 64 after an ASCII letter (so a sigma is in a word).
  std::string run;
  int in_run = 0;
  for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
    // Surrogates have no valid UTF-8 form, and append_code_point would encode them unchecked.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    if (in_run == 0) run = "A";
    append_code_point(run, c);
    // in_run leaves out the leading letter. U+10FFFF closes its run too, so the tail is compared
    // whatever its length.
    if (++in_run == 64 || c == 0x10FFFF) {
      ASSERT_EQ(lower_case(run), reference_lower_case(run)) << "run ending at U+" << std::hex << c;
      in_run = 0;
    }
  }
}

TEST(TextFold, LowerCaseAgreesWithTheFullMappingOnMixedAndBrokenTexts) {
  // C3 is a lead byte without its trail, FF never occurs in UTF-8, and ED A0 80 encodes a
  // surrogate. Lowering Ⱥ grows it from two bytes to three, while ẞ shrinks from three to two.
  const std::vector<std::string> pieces = {"A",
                                           "z",
                                           " ",
                                           ".",
                                           "'",
                                           "Σ",
                                           "σ",
                                           "ς",
                                           "ΟΔΟΣ",
                                           "İ",
                                           "I",
                                           "Ё",
                                           "模组",
                                           "\xC3",
                                           "\xFF",
                                           "\xED\xA0\x80",
                                           "\xF0\x9F\x98\x80",
                                           "Ⱥ",
                                           "ẞ",
                                           "\xCC\x81"};
  // The fixed seed repeats the same texts on each run, so a failure can be reproduced.
  std::mt19937 random(11);
  for (int i = 0; i < 5000; ++i) {
    std::string text;
    const int count = std::uniform_int_distribution<int>(1, 12)(random);
    for (int k = 0; k < count; ++k) text += pieces[std::uniform_int_distribution<size_t>(0, pieces.size() - 1)(random)];
    ASSERT_EQ(lower_case(text), reference_lower_case(text)) << text;
  }
}

TEST(TextFold, LikePatternEscapesItsSpecialCharacters) {
  EXPECT_EQ(like_pattern(""), "%%");
  // The typed percent sign gets a backslash and stays literal; the outer two remain wildcards.
  EXPECT_EQ(like_pattern("50%"), "%50\\%%");
  EXPECT_EQ(like_pattern("A_b"), "%a\\_b%");
  EXPECT_EQ(like_pattern("C:\\X"), "%c:\\\\x%");
  EXPECT_EQ(like_pattern(" Two  Words "), "% two  words %");  // not trimmed
}

TEST(TextFold, TrimAndCount) {
  EXPECT_EQ(trim_white_space("  Red \t\n"), "Red");
  EXPECT_EQ(trim_white_space("\xE3\x80\x80标签\xC2\xA0"), "标签");  // ideographic space, no-break space
  EXPECT_EQ(trim_white_space("   "), "");
  EXPECT_EQ(scalar_count("标签ab"), 4u);
  // A broken byte counts as one. The literal is split because the hex escape would otherwise take
  // in the letter a.
  EXPECT_EQ(scalar_count("\xff"
                         "a"),
            2u);
}

}  // namespace
}  // namespace larkspan::index
