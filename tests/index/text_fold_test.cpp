#include <gtest/gtest.h>

#include <string>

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
      {"İ", "i\xCC\x87"},                     // U+0130 becomes i and a combining dot
      {"ΟΔΟΣ Σ", "οδος σ"},                   // final sigma at a word end, plain sigma alone
      {"中文名称", "中文名称"},
  };
  for (const Case& c : cases) EXPECT_EQ(lower_case(c.text), c.lowered) << c.text;
}

TEST(TextFold, LikePatternEscapesItsSpecialCharacters) {
  EXPECT_EQ(like_pattern(""), "%%");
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
  EXPECT_EQ(scalar_count("\xff" "a"), 2u);
}

}  // namespace
}  // namespace larkspan::index
