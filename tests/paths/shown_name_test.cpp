#include <gtest/gtest.h>

#include "paths/shown_name.hpp"

namespace larkspan::paths {
namespace {

TEST(ShownName, CharactersThatActOnTheLayoutBecomeVisible) {
  struct Case {
    const char* text;
    const char* shown;
  };
  const Case cases[] = {
      {"Survival 1.20", "Survival 1.20"},
      {"新世界 (2)", "新世界 (2)"},
      {"", ""},
      // A right-to-left override turning "gpj.exe" into "exe.jpg" on screen.
      {"abc\u202Egpj.exe\u202C", "abc<U+202E>gpj.exe<U+202C>"},
      {"a\u2066b\u2069\u200E\u200F\u061C", "a<U+2066>b<U+2069><U+200E><U+200F><U+061C>"},
      // Line breaks of every kind, tabs and other controls keep the name on one line.
      {"first\nsecond", "first<U+000A>second"},
      {"a\r\nb\tc\x7F", "a<U+000D><U+000A>b<U+0009>c<U+007F>"},
      {"a\u2028b\u2029c\u0085", "a<U+2028>b<U+2029>c<U+0085>"},
      // Characters that take no room: a name that looks like another one.
      {"New​World⁠﻿", "New<U+200B>World<U+2060><U+FEFF>"},
      // Malformed bytes.
      {"bad\xFF", "bad\uFFFD"},
      // Right-to-left letters are isolated from the text around the name.
      {"\u05E9\u05DC\u05D5\u05DD 1", "\u2068\u05E9\u05DC\u05D5\u05DD 1\u2069"},
      {"world \u0645\u0631\u062D\u0628\u0627", "\u2068world \u0645\u0631\u062D\u0628\u0627\u2069"},
  };
  for (const Case& c : cases) EXPECT_EQ(shown_name(c.text), c.shown) << c.text;
  EXPECT_EQ(shown_name(std::string_view("nul\0x", 5)), "nul<U+0000>x");
}

}  // namespace
}  // namespace larkspan::paths
