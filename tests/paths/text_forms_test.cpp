/*
 * Checks the text forms made from a path: the one shown, the key for comparing, the exact one that
 * exists for valid UTF-8, and the test for lying inside a folder. Most tests walk a table of
 * inputs and expected results. The keys build on the shown text, so what display replaces is also
 * lost to comparison. The windows_style functions take UTF-16 strings instead of fs::path, which
 * lets their rules be tested on this host.
 */
#include <gtest/gtest.h>

#include "paths/paths.hpp"

namespace larkspan::paths {
namespace {

namespace fs = std::filesystem;

TEST(DisplayText, BytesAsUtf8WithReplacementCharacters) {
  EXPECT_EQ(display_text(fs::path("/home/u/.minecraft/saves/新世界")), "/home/u/.minecraft/saves/新世界");
  // The byte FF cannot occur in UTF-8, so it turns into U+FFFD, written as EF BF BD.
  EXPECT_EQ(display_text(fs::path("/saves/\xFFWorld")), "/saves/\xEF\xBF\xBDWorld");
  // Nothing is normalised: trailing separators, "." and repeated separators stay.
  EXPECT_EQ(display_text(fs::path("/a//./b/")), "/a//./b/");
}

TEST(CompareKey, CaseSensitiveAndUnnormalised) {
  struct Case {
    fs::path a;
    fs::path b;
    bool same;
  };
  const Case cases[] = {
      {"/mc/saves/World", "/mc/saves/world", false},  // two folders on this host, two identities
      {"/mc/saves/World", "/mc/saves/World", true},
      {"/mc/saves/", "/mc/saves", false},
      {"/mc/./saves", "/mc/saves", false},
      {"/mc/saves/\xFF", "/mc/saves/\xFE", true},  // both display as U+FFFD
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compare_key(c.a) == compare_key(c.b), c.same) << c.a << " vs " << c.b;
    // On this host the key is the display text unchanged, and the overload for native bytes has to
    // agree with it, or keys from the two sources would not match.
    EXPECT_EQ(compare_key(c.a), display_text(c.a));
    EXPECT_EQ(compare_key_of_native(c.a.native()), compare_key(c.a));
  }
}

TEST(IsInside, StrictlyBelowAtASeparator) {
  struct Case {
    const char* child;
    const char* parent;
    bool inside;
  };
  // The match has to end at a separator: "/mc/saves2" starts with "/mc/saves" but goes on with
  // "2". A parent that already ends in "/", the root included, needs no further one, and an empty
  // parent contains nothing.
  const Case cases[] = {
      {"/mc/saves/w1", "/mc/saves", true},
      {"/mc/saves/w1/region", "/mc/saves", true},
      {"/mc/saves", "/mc/saves", false},
      {"/mc/saves2", "/mc/saves", false},
      {"/mc", "/mc/saves", false},
      {"/mc/saves/w1", "/mc/saves/", true},
      {"/mc", "/", true},
      {"/", "/", false},
      {"/mc/Saves/w1", "/mc/saves", false},
      {"/mc/saves/w1", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_inside(c.child, c.parent), c.inside) << c.child << " in " << c.parent;
  }
}

TEST(ExactText, OnlyForValidUtf8) {
  EXPECT_EQ(exact_text(fs::path("/a/新")), std::optional<std::string>("/a/新"));
  // C3 opens a two-byte sequence that never ends. A replacement character would no longer name the
  // same file, so there is no exact text at all.
  EXPECT_EQ(exact_text(fs::path("/a/\xC3")), std::nullopt);
}

// The path is in UTF-16 units because they can hold unpaired surrogates, which a valid UTF-8
// literal cannot express; the expected text is UTF-8.
struct WindowsCase {
  std::u16string path;
  std::string text;
};

TEST(WindowsStyle, DisplayTextStripsVerbatimPrefixes) {
  const WindowsCase cases[] = {
      {u"\\\\?\\C:\\Games\\.minecraft", "C:\\Games\\.minecraft"},
      {u"\\\\?\\UNC\\server\\share\\mc", "\\\\server\\share\\mc"},
      {u"\\\\?\\", ""},
      {u"\\\\?\\unc\\server\\share", "unc\\server\\share"},
      {u"C:/Games/MixedCase/", "C:/Games/MixedCase/"},
      {u"\\\\server\\share", "\\\\server\\share"},
      {u"C:\\a\xD800"
       u"b",
       "C:\\a\xEF\xBF\xBD"
       "b"},                                          // unpaired high surrogate
      {u"C:\\\xDC00", "C:\\\xEF\xBF\xBD"},            // unpaired low surrogate
      {u"C:\\\xD83D\xDE00", "C:\\\xF0\x9F\x98\x80"},  // a pair stays one character
      {u"C:\\\xD83D", "C:\\\xEF\xBF\xBD"},            // high surrogate at the end
      {u"C:\\存档", "C:\\存档"},
  };
  for (const WindowsCase& c : cases) {
    EXPECT_EQ(windows_style::display_text(c.path), c.text);
  }
}

TEST(WindowsStyle, CompareKeyLowerCasesFullyAndUsesBackSlashes) {
  // A backslash ends a word, so the folder ΟΔΟΣ keeps its final sigma with \x after it.
  // Lower-casing can lengthen the text: İ becomes i plus a combining dot, so a key may have more
  // characters than its path.
  const WindowsCase cases[] = {
      {u"C:/Games/MineCraft/Saves", "c:\\games\\minecraft\\saves"},
      {u"\\\\?\\UNC\\Server\\Share", "\\\\server\\share"},
      // Capital sigma at the end of a word takes the final form, elsewhere the medial one.
      {u"C:\\ΟΔΟΣ", "c:\\οδος"},
      {u"C:\\ΟΔΟΣ\\x", "c:\\οδος\\x"},
      {u"C:\\a Σ b", "c:\\a σ b"},
      {u"C:\\ΣΟΦΙΑ", "c:\\σοφια"},
      // '.' is case-ignorable: the cased letter after it keeps the sigma medial.
      {u"C:\\ΟΔΟΣ.txt", "c:\\οδοσ.txt"},
      {u"C:\\ΟΔΟΣ.", "c:\\οδος."},
      // Unconditional multi-character mapping; no Turkish or other language tailoring.
      {u"C:\\\u0130stanbul", "c:\\i\u0307stanbul"},
      {u"C:\\ISTANBUL", "c:\\istanbul"},
      // No width or accent folding.
      {u"C:\\ＡÉ", "c:\\ａé"},
      {u"C:\\a\xD800", "c:\\a\xEF\xBF\xBD"},
  };
  for (const WindowsCase& c : cases) {
    EXPECT_EQ(windows_style::compare_key(c.path), c.text) << windows_style::display_text(c.path);
  }
}

TEST(WindowsStyle, KeysEqualExactlyForTheSamePath) {
  struct Case {
    std::u16string a;
    std::u16string b;
    bool same;
  };
  // In the first pair both sides become c:\games\minecraft. The others differ by a trailing
  // separator, a "." part or a doubled separator, none of which the key removes.
  const Case cases[] = {
      {u"c:/games/MineCraft", u"\\\\?\\C:\\Games\\minecraft", true},
      {u"C:\\Games\\", u"C:\\Games", false},
      {u"C:\\Games\\.\\mc", u"C:\\Games\\mc", false},
      {u"C:\\Games\\\\mc", u"C:\\Games\\mc", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(windows_style::compare_key(c.a) == windows_style::compare_key(c.b), c.same);
  }
}

}  // namespace
}  // namespace larkspan::paths
