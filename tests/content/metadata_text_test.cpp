/*
 * Checks the helpers that make untrusted descriptor text fit for display. clean_text returns a
 * new, trimmed string or nothing, append_clean extends an existing string without trimming, and
 * push_unique builds short lists without repeats. Each has a fixed or given limit.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/metadata_text.hpp"

namespace larkspan::content {
namespace {

TEST(CleanText, DropsControlCharactersAndTrims) {
  struct Case {
    std::string input;
    std::size_t max;
    std::optional<std::string> expected;
  };
  // Tab and line feed survive, while carriage return and other control characters go. Input with
  // nothing left gives nullopt, not an empty string.
  const std::vector<Case> cases = {
      {"  A\r\nB  ", 100, "A\nB"},
      {"a\tb", 100, "a\tb"},
      {"x\x01y\x7f"
       "z",
       100, "xyz"},
      {"\xc2\x85"
       "a\xc2\x9f",
       100, "a"},  // C1 controls U+0085 and U+009F
      {"\xe3\x80\x80"
       "word\xc2\xa0",
       100, "word"},  // U+3000 and U+00A0 are trimmed
      {"   ", 100, std::nullopt},
      {"", 10, std::nullopt},
      {"abcdef", 3, "abc"},
      {"\xe4\xb8\xad\xe6\x96\x87\xe5\xad\x97", 2, "\xe4\xb8\xad\xe6\x96\x87"},  // characters, not bytes
      {"\xff"
       "a",
       10,
       "\xef\xbf\xbd"
       "a"},  // invalid UTF-8 becomes U+FFFD
  };
  for (const Case& c : cases) {
    EXPECT_EQ(clean_text(c.input, c.max), c.expected) << c.input;
  }
}

TEST(CleanText, CountsCharactersBeforeTrimming) {
  // The first 512 spaces use up the limit, so "word" is not reached and trimming leaves nothing.
  const std::string text = std::string(600, ' ') + "word";
  EXPECT_EQ(clean_text(text, 512), std::nullopt);
  // Dropped control characters do not count.
  EXPECT_EQ(clean_text(std::string(600, '\x01') + "word", 512), "word");
}

TEST(AppendClean, LimitsCharactersPerCallAndTotalBytes) {
  std::string out;
  append_clean(out, std::string(10000, 'a'));
  EXPECT_EQ(out.size(), 8192u);

  // The size is checked before each character: 32767 + 3 gives 32770, and the second character is
  // refused.
  std::string full(32767, 'x');
  append_clean(full, "\xe4\xb8\xad\xe4\xb8\xad");  // one three-byte character still fits, then stop
  EXPECT_EQ(full.size(), 32770u);

  std::string kept = "  ";
  append_clean(kept, "a\r\n ");
  EXPECT_EQ(kept, "  a\n ");  // nothing trimmed
}

TEST(PushUnique, DropsDuplicatesAndCapsAt256) {
  std::vector<std::string> list;
  push_unique(list, "A");
  push_unique(list, "A");
  push_unique(list, "a");
  EXPECT_EQ(list, (std::vector<std::string>{"A", "a"}));
  // "A" and "a" take two places, leaving 254 for "0" to "253".
  for (int i = 0; i < 300; ++i) push_unique(list, std::to_string(i));
  EXPECT_EQ(list.size(), 256u);
  EXPECT_EQ(list.back(), "253");
}

}  // namespace
}  // namespace larkspan::content
