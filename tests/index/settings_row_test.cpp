/*
 * Checks how the settings document is kept as JSON in a single row of the index. Settings go in
 * through `save_settings`, or as raw text through `store_text` when the document is one that
 * saving would not produce, and come back through `load_settings`. Failed loads and saves are
 * followed by a direct read of the row, which must still hold what it held before.
 */
#include <gtest/gtest.h>

#include <string>

#include "index/settings_row.hpp"
#include "item_fixture.hpp"
#include "sql_helpers.hpp"

namespace larkspan::index {
namespace {

using testing::IndexTest;
using testing::single_text;

using SettingsRow = IndexTest;

// Covers both source kinds, a source with and without its optional path, a non-ASCII path and a
// watch flag opposite to its default, so a field lost on the way through JSON makes the comparison
// fail.
records::Settings sample() {
  records::Settings settings;
  settings.sources.push_back({"/games/.minecraft", records::SourceKind::Root, std::nullopt});
  settings.sources.push_back({"/games/模组包", records::SourceKind::Custom, std::filesystem::path("/games/.minecraft")});
  settings.default_launcher = "launcher-1";
  settings.instance_defaults["world:/games/.minecraft/saves/a"] = "launcher-1";
  settings.watch_enabled = false;
  settings.english = true;
  return settings;
}

// Bypasses the JSON writer, so any text can be stored. The row always has id 1, and OR REPLACE
// lets a loop call this repeatedly on the same index.
void store_text(Index& index, const std::string& json) {
  auto statement = index.connection().prepare("INSERT OR REPLACE INTO settings VALUES(1,?1)");
  ASSERT_TRUE(statement.ok());
  ASSERT_TRUE(statement->bind_text(1, json).ok());
  ASSERT_TRUE(statement->run().ok());
}

TEST_F(SettingsRow, AFreshIndexGivesTheDefaultsAndStaysEmpty) {
  auto loaded = load_settings(index());
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(*loaded, records::Settings{});
  EXPECT_TRUE(loaded->watch_enabled);
  // Loading must only read: the defaults are returned without being written as a row.
  EXPECT_EQ(single_text(index(), "SELECT COUNT(*) FROM settings"), "0");
}

TEST_F(SettingsRow, SavedSettingsLoadBackAndReplaceTheRow) {
  // The first save puts a row in place, so the second has something to replace; the count of 1
  // shows that it did not add another.
  ASSERT_TRUE(save_settings(index(), records::Settings{}).ok());
  ASSERT_TRUE(save_settings(index(), sample()).ok());
  EXPECT_EQ(single_text(index(), "SELECT COUNT(*) FROM settings"), "1");
  EXPECT_EQ(single_text(index(), "SELECT json FROM settings"), *records::write_settings(sample()));
  auto loaded = load_settings(index());
  ASSERT_TRUE(loaded.ok()) << loaded.error().message();
  EXPECT_EQ(*loaded, sample());
}

// Loading accepts the unknown key but the loaded settings don't carry it, so writing them back
// leaves it out.
TEST_F(SettingsRow, KeysOfANewerVersionAreDroppedByTheNextSave) {
  store_text(index(), R"({"sources":[],"launchers":[],"mappings":[],"future":{"x":[1,2]}})");
  auto loaded = load_settings(index());
  ASSERT_TRUE(loaded.ok()) << loaded.error().message();
  ASSERT_TRUE(save_settings(index(), *loaded).ok());
  EXPECT_EQ(single_text(index(), "SELECT json FROM settings").find("future"), std::string::npos);
}

TEST_F(SettingsRow, UnreadableDocumentsFailAndStayStored) {
  struct Case {
    const char* name;
    std::string json;
    std::string message_start;
  };
  const Case cases[] = {
      {"no mappings", R"({"sources":[],"launchers":[]})", "missing field `mappings`"},
      {"second value", R"({"sources":[],"launchers":[],"mappings":[]} {})", "trailing characters"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store_text(index(), c.json);
    auto loaded = load_settings(index());
    ASSERT_FALSE(loaded.ok());
    // rfind with position 0 can only match at the start, so a result of 0 means the message begins
    // with the expected text. The position suffix is checked separately because the column differs
    // from case to case.
    EXPECT_EQ(loaded.error().message().rfind(c.message_start, 0), 0u) << loaded.error().message();
    EXPECT_NE(loaded.error().message().find(" at line 1 column "), std::string::npos) << loaded.error().message();
    EXPECT_EQ(single_text(index(), "SELECT json FROM settings"), c.json);
  }
}

TEST_F(SettingsRow, ABlobDocumentIsAColumnTypeError) {
  // SQLite does not convert a blob to text even in a TEXT column, so the value keeps its blob type
  // and fails at the column read, before any JSON parsing.
  testing::exec(index(), "INSERT INTO settings VALUES(1,x'7b7d')");
  auto loaded = load_settings(index());
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error().message(), "Invalid column type Blob at index: 0, name: json");
}

TEST_F(SettingsRow, AnUnwritablePathLeavesTheStoredRow) {
  ASSERT_TRUE(save_settings(index(), sample()).ok());
  const std::string before = single_text(index(), "SELECT json FROM settings");
  auto bad = sample();
  // 0xff is not valid UTF-8, so this path has no JSON text form. The save has to fail without
  // touching the row stored above.
  bad.sources.push_back({std::filesystem::path("/games/\xff"), records::SourceKind::Custom, std::nullopt});
  auto status = save_settings(index(), bad);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message(), "path contains invalid UTF-8 characters");
  EXPECT_EQ(single_text(index(), "SELECT json FROM settings"), before);
}

}  // namespace
}  // namespace larkspan::index
