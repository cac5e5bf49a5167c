/*
 * Feeds JSON text to the profile reader and pins both what it returns and how it words its
 * refusals. Accepted documents are compared profile by profile, with absent or null values read as
 * empty. Refused ones are compared by exact message, position included, so a change in the
 * parser's wording or column counting shows up here.
 */
#include "scanner/launcher_profiles.hpp"

#include <gtest/gtest.h>

namespace larkspan::scanner {
namespace {

// Unknown fields may hold any shape, here arrays, objects and deeper nesting, without disturbing
// the profiles around them. A null name reads the same as a missing one, and blanks after the
// closing brace are accepted.
TEST(LauncherProfiles, ReadsNamesAndGameDirsAndSkipsTheRest) {
  const Result<LauncherProfiles> read = read_launcher_profiles(R"({
    "clientToken": "t",
    "profiles": {
      "one": {"name": "One", "gameDir": "/games/one", "javaArgs": ["-Xmx2G"], "resolution": {"width": 1}},
      "two": {"name": null, "lastVersionId": "1.20.1"},
      "three": {}
    },
    "settings": {"profileSorting": "byName", "nested": [[[{}]]]}
  }  )");
  ASSERT_TRUE(read) << read.error().message();
  // Fatal, because `at` below throws for a key that is missing.
  ASSERT_EQ(read->profiles.size(), 3u);
  EXPECT_EQ(read->profiles.at("one"), (Profile{"One", "/games/one"}));
  EXPECT_EQ(read->profiles.at("two"), (Profile{std::nullopt, std::nullopt}));
  EXPECT_EQ(read->profiles.at("three"), (Profile{std::nullopt, std::nullopt}));
}

TEST(LauncherProfiles, EmptyOrNullProfiles) {
  for (const char* text : {"{}", R"({"profiles": null})", R"({"profiles": {}})"}) {
    const Result<LauncherProfiles> read = read_launcher_profiles(text);
    ASSERT_TRUE(read) << text;
    EXPECT_TRUE(read->profiles.empty()) << text;
  }
}

// Profile ids are map keys, so a repeat replaces the earlier entry. A repeated fixed field such as
// `profiles` or `gameDir` is refused instead, as the table below shows.
TEST(LauncherProfiles, RepeatedProfileKeyKeepsTheLaterProfile) {
  const Result<LauncherProfiles> read = read_launcher_profiles(
      R"({"profiles":{"p":{"name":"first"},"p":{"name":"second","gameDir":"/g"}}})");
  ASSERT_TRUE(read);
  ASSERT_EQ(read->profiles.size(), 1u);
  EXPECT_EQ(read->profiles.at("p"), (Profile{"second", "/g"}));
}

TEST(LauncherProfiles, RefusedDocuments) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Columns count from 1 and mark the last character read. In the first row the second `profiles`
  // key fills columns 16 to 25, so its closing quote gives 25. A wrong opening bracket is reported
  // before it is consumed, hence 12 for a bracket at column 13, and 0 at the very start.
  const Case cases[] = {
      {R"({"profiles":{},"profiles":{}})", "duplicate field `profiles` at line 1 column 25"},
      {R"({"profiles":{"p":{"gameDir":"/a","gameDir":"/b"}}})", "duplicate field `gameDir` at line 1 column 42"},
      {R"({"profiles":{"p":{"name":5}}})", "invalid type: integer `5`, expected a string at line 1 column 26"},
      {R"({"profiles":[]})", "invalid type: sequence, expected a map at line 1 column 12"},
      {R"({"profiles":{"p":"x"}})", "invalid type: string \"x\", expected struct Profile at line 1 column 20"},
      {R"([])", "invalid type: sequence, expected struct LauncherProfiles at line 1 column 0"},
      {"{} {}", "trailing characters at line 1 column 4"},
  };
  for (const Case& c : cases) {
    const Result<LauncherProfiles> read = read_launcher_profiles(c.text);
    ASSERT_FALSE(read) << c.text;
    EXPECT_EQ(read.error().message(), c.message) << c.text;
  }
}

TEST(LauncherProfiles, DeepNestingIsAnErrorNotACrash) {
  // The brackets sit under a field the result does not keep, so skipped values must obey the
  // nesting limit too. The column where the reader gives up is left open.
  const std::string deep = R"({"settings":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
  const Result<LauncherProfiles> read = read_launcher_profiles(deep);
  ASSERT_FALSE(read);
  EXPECT_NE(read.error().message().find(" at line 1 column "), std::string::npos) << read.error().message();
}

}  // namespace
}  // namespace larkspan::scanner
