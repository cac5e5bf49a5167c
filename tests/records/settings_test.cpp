// The settings document: defaults, round trip, written form and refusals.

#include <gtest/gtest.h>

#include <string>

#include "records/settings.hpp"
#include "support/error_texts.hpp"

namespace larkspan::records {
namespace {

using testing::error_text;

// A value with each optional member set in one entry and empty in another.
// NonUtf8PathRefusesTheWholeWrite changes sources[1].associated_root, launchers[0].java and the
// script of mappings[0] in place, so those have to stay set.
Settings full_settings() {
  Settings s;
  s.sources = {Source{"/games/.minecraft", SourceKind::Root, std::nullopt},
               Source{"/games/custom", SourceKind::Custom, std::filesystem::path("/games/.minecraft")}};
  s.launchers = {LauncherInstallation{"launcher-1700000000000", LauncherKind::Hmcl, "/apps/HMCL.jar", "/apps",
                                      "/games/.minecraft", std::filesystem::path("/usr/bin/java"), -5},
                 LauncherInstallation{"launcher-2", LauncherKind::PclCe, "/apps/pcl.exe", "/apps", "/games/.minecraft",
                                      std::nullopt, 1700000000000}};
  s.mappings = {LaunchMapping{"version:/games/.minecraft/versions/1.20", "launcher-2", "/games/.minecraft",
                              "/games/.minecraft/versions/1.20", "1.20", "/games/.minecraft/versions/1.20",
                              "用户手动关联", LaunchScript{"/data/launch-scripts/a.bat", "/games"}},
                LaunchMapping{"world:/w", "launcher-1700000000000", "/r", "/g", "1.8", "/r/versions/1.8", "x",
                              std::nullopt}};
  // The launcher ids used here and in the mappings all name entries of `launchers` above.
  s.default_launcher = "launcher-2";
  s.instance_defaults = {{"instance:/games/custom", "launcher-2"}, {"world:/w", "launcher-1700000000000"}};
  // All three flags are the reverse of their defaults, so a flag lost in writing or reading makes
  // the round trip unequal.
  s.watch_enabled = false;
  s.english = true;
  s.light_theme = true;
  return s;
}

// Pins the defaults twice, as members and as text. Watching is the one flag that starts on. In the
// text an unset launcher is null, while the empty lists and the empty map keep their brackets.
TEST(SettingsJson, DefaultValueAndItsWrittenForm) {
  const Settings d;
  EXPECT_TRUE(d.sources.empty() && d.launchers.empty() && d.mappings.empty());
  EXPECT_FALSE(d.default_launcher);
  EXPECT_TRUE(d.instance_defaults.empty());
  EXPECT_TRUE(d.watch_enabled);
  EXPECT_FALSE(d.english);
  EXPECT_FALSE(d.light_theme);
  auto text = write_settings(d);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, R"({"sources":[],"launchers":[],"mappings":[],"default_launcher":null,"instance_defaults":{},)"
                   R"("watch_enabled":true,"english":false,"light_theme":false})");
}

// The other five keys are left out and take their defaults, and white space around the object is
// accepted. The second text shows that a key which is present wins over its default: watch_enabled
// is true by default and reads as false.
TEST(SettingsJson, ThreeEmptyListsReadAsTheDefaults) {
  auto s = read_settings(" {\"sources\":[],\"launchers\":[],\"mappings\":[]}\n\t ");
  ASSERT_TRUE(s.ok()) << s.error().message();
  EXPECT_EQ(*s, Settings{});
  auto off = read_settings(R"({"sources":[],"launchers":[],"mappings":[],"watch_enabled":false})");
  ASSERT_TRUE(off.ok());
  EXPECT_FALSE(off->watch_enabled);
}

// Compares the exact text, so a reordered, renamed or added key fails here even when reading would
// still succeed. Empty optionals are written as null and not left out, as `associated_root` and
// `java` show.
TEST(SettingsJson, WrittenFormHasEveryKeyInOrder) {
  Settings s;
  s.sources = {Source{"/m", SourceKind::Custom, std::nullopt}};
  s.launchers = {LauncherInstallation{"l", LauncherKind::Pcl2, "/e", "/w", "/r", std::nullopt, -5}};
  s.mappings = {LaunchMapping{"s", "l", "/r", "/g", "v", "/vp", "src", LaunchScript{"/a.bat", "/wd"}}};
  s.instance_defaults = {{"k", "l"}};
  auto text = write_settings(s);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, R"({"sources":[{"path":"/m","kind":"Custom","associated_root":null}],)"
                   R"("launchers":[{"id":"l","kind":"Pcl2","executable":"/e","working_dir":"/w","root":"/r","java":null,)"
                   R"("checked_ms":-5}],)"
                   R"("mappings":[{"subject_id":"s","launcher_id":"l","root":"/r","game_dir":"/g","version_id":"v",)"
                   R"("version_path":"/vp","source":"src","script":{"path":"/a.bat","working_dir":"/wd"}}],)"
                   R"("default_launcher":null,"instance_defaults":{"k":"l"},"watch_enabled":true,"english":false,)"
                   R"("light_theme":false})");
}

// Equality of the whole value covers members that the exact text above leaves at their defaults,
// such as the default launcher and the changed flags.
TEST(SettingsJson, RoundTripGivesAnEqualValue) {
  const Settings s = full_settings();
  auto text = write_settings(s);
  ASSERT_TRUE(text.ok()) << text.error().message();
  auto back = read_settings(*text);
  ASSERT_TRUE(back.ok()) << back.error().message();
  EXPECT_EQ(*back, s);
}

// The same settings are read twice, first with the optional members left out and then with them
// given as null. The first result is checked member by member and the second only has to equal it.
TEST(SettingsJson, OptionalMembersMissingOrNull) {
  const std::string launcher_without_java =
      R"({"sources":[{"path":"/m","kind":"Root"}],"launchers":[{"id":"l","kind":"Hmcl","executable":"/h.exe",)"
      R"("working_dir":"/w","root":"/r","checked_ms":-5}],"mappings":[{"subject_id":"s","launcher_id":"l",)"
      R"("root":"/r","game_dir":"/g","version_id":"v","version_path":"/vp","source":"any text"}]})";
  auto s = read_settings(launcher_without_java);
  // ASSERT stops the test here, because the lines below index into lists that a failed read would
  // not have.
  ASSERT_TRUE(s.ok()) << s.error().message();
  EXPECT_FALSE(s->sources[0].associated_root);
  EXPECT_FALSE(s->launchers[0].java);
  EXPECT_EQ(s->launchers[0].checked_ms, -5);
  EXPECT_FALSE(s->mappings[0].script);

  auto with_nulls = read_settings(
      R"({"sources":[{"path":"/m","kind":"Root","associated_root":null}],"launchers":[{"id":"l","kind":"Hmcl",)"
      R"("executable":"/h.exe","working_dir":"/w","root":"/r","java":null,"checked_ms":-5}],"mappings":[{)"
      R"("subject_id":"s","launcher_id":"l","root":"/r","game_dir":"/g","version_id":"v","version_path":"/vp",)"
      R"("source":"any text","script":null}],"default_launcher":null})");
  ASSERT_TRUE(with_nulls.ok()) << with_nulls.error().message();
  EXPECT_EQ(*with_nulls, *s);
}

TEST(SettingsJson, NonUtf8PathRefusesTheWholeWrite) {
  // The unary plus turns each lambda into a plain function pointer. Every lambda has a type of its
  // own, so without it the list would have no common element type and `auto` could not be deduced.
  const auto spoilers = {
      +[](Settings& s) { s.sources[0].path = "/games/\xff"; },
      +[](Settings& s) { s.sources[1].associated_root = std::filesystem::path("/\xc0\xaf"); },
      +[](Settings& s) { s.launchers[0].java = std::filesystem::path("/j\xff"); },
      +[](Settings& s) { s.mappings[0].script->working_dir = "/\xfe"; },
  };
  for (auto spoil : spoilers) {
    // Each round spoils a fresh copy, so exactly one path is invalid at a time and the error must
    // come from that one. The bytes FF and FE never occur in UTF-8, and C0 AF is an overlong form
    // of the slash.
    Settings s = full_settings();
    spoil(s);
    EXPECT_EQ(error_text(write_settings(s)), "path contains invalid UTF-8 characters");
  }
}

// The names are the texts stored in the document, as the written form above shows with "Custom"
// and "Pcl2", so changing one would break the match with settings already saved. Labels and
// display names are separate texts.
TEST(SettingsJson, KindTexts) {
  EXPECT_EQ(source_kind_name(SourceKind::Root), "Root");
  EXPECT_EQ(source_kind_name(SourceKind::Custom), "Custom");
  EXPECT_EQ(source_kind_label(SourceKind::Root), "Minecraft 根目录");
  EXPECT_EQ(source_kind_label(SourceKind::Custom), "自定义游戏目录");
  EXPECT_EQ(launcher_kind_name(LauncherKind::PclCe), "PclCe");
  EXPECT_EQ(launcher_kind_display_name(LauncherKind::Pcl2), "PCL2");
  EXPECT_EQ(launcher_kind_display_name(LauncherKind::Hmcl), "HMCL");
  EXPECT_EQ(launcher_kind_display_name(LauncherKind::PclCe), "PCL CE");
}

}  // namespace
}  // namespace larkspan::records
