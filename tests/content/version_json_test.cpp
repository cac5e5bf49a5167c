/*
 * Checks how a version definition in JSON becomes a VersionSummary with a status, version id, game
 * version and loader. Most tests pass text straight to summarize_version_json, and the
 * VersionJsonFile tests go through read_version_json to cover the size cap and paths that are not
 * regular files. A document that parses gets the status kRead even when its fields are unusable,
 * whereas a failure gives a status with a fixed prefix and a reason. library_names is also tested
 * alone, as it hands out views into the parsed document.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "content/version_json.hpp"
#include "support/temp_dir.hpp"
#include "support/testdata.hpp"

namespace larkspan::content {
namespace {

const std::string kRead(kVersionJsonRead);

// Names go into the JSON unescaped, so they must hold no quote or backslash.
std::string with_libraries(const std::vector<std::string>& names) {
  std::string json = R"({"id":"v","libraries":[)";
  for (std::size_t i = 0; i < names.size(); ++i)
    json += (i ? "," : "") + std::string(R"({"name":")") + names[i] + "\"}";
  return json + "]}";
}

TEST(VersionJson, LoaderRulesDecideByRuleOrder) {
  // The first two cases swap the same libraries and both give Fabric, so the place in the list
  // does not matter. A match is case-sensitive and needs the colon after the artifact:
  // "optifine:OptiFine:" matches with an empty version, while "net.minecraftforge:forge" does not.
  const std::pair<std::vector<std::string>, std::optional<std::string>> cases[] = {
      {{"optifine:OptiFine:1.20.1_HD_U_I6", "net.fabricmc:fabric-loader:0.15.11"}, "Fabric"},
      {{"net.fabricmc:fabric-loader:0.15.11", "optifine:OptiFine:1.20.1_HD_U_I6"}, "Fabric"},
      {{"optifine:OptiFine:"}, "OptiFine"},
      {{"net.minecraftforge:forge"}, std::nullopt},
      {{"Net.fabricmc:fabric-loader:1"}, std::nullopt},
      {{"net.minecraftforge:forge:1.20.1-47.2.0", "net.neoforged:neoforge:20.4.1"}, "NeoForge"},
      {{"net.minecraftforge:forge:1.20.1-47.2.0"}, "Forge"},
      {{"org.quiltmc:quilt-loader:0.26.0", "org.ow2.asm:asm:9.6"}, "Quilt"},
      {{"com.mojang:brigadier:1.0.18"}, std::nullopt},
  };
  for (const auto& [names, loader] : cases) {
    // The failure text uses names.front(), so each case needs at least one name.
    EXPECT_EQ(summarize_version_json(with_libraries(names)).loader, loader) << names.front();
  }
}

// Forge from 1.17 on names no forge library: its loader library and its game arguments tell it.
// NeoForge names its loader library under its own group. Rule order still decides.
TEST(VersionJson, ModernForgeAndNeoForgeAreRecognised) {
  struct Case {
    const char* json;
    std::optional<std::string> loader;
  };
  // Cases with two signs fix the precedence: NeoForge and Fabric both win over Forge, and Forge
  // told by its game argument wins over an OptiFine library. The argument is also found inside the
  // value array of a conditional entry.
  const Case cases[] = {
      {R"({"id":"1.20.1-forge-47.2.0","libraries":[{"name":"net.minecraftforge:fmlloader:1.20.1-47.2.0"}]})", "Forge"},
      {R"({"id":"1.20.1-forge-47.2.0","arguments":{"game":["--launchTarget","forgeclient","--fml.forgeVersion","47.2.0"]},
          "libraries":[{"name":"cpw.mods:securejarhandler:2.1.10"}]})",
       "Forge"},
      {R"({"id":"f","arguments":{"game":[{"rules":[],"value":["--fml.forgeVersion","47.2.0"]}]}})", "Forge"},
      {R"({"id":"neoforge-21.1.77","libraries":[{"name":"net.neoforged.fancymodloader:loader:4.0.31"}]})", "NeoForge"},
      {R"({"id":"n","libraries":[{"name":"net.minecraftforge:fmlloader:1"},{"name":"net.neoforged.fancymodloader:loader:1"}]})",
       "NeoForge"},
      {R"({"id":"q","arguments":{"game":["--fml.forgeVersion","1"]},"libraries":[{"name":"net.fabricmc:fabric-loader:0.15.11"}]})",
       "Fabric"},
      {R"({"id":"o","arguments":{"game":["--fml.forgeVersion","1"]},"libraries":[{"name":"optifine:OptiFine:1.20.1_HD_U_I6"}]})",
       "Forge"},
      // Only the exact argument counts, and only among the game arguments.
      {R"({"id":"x","arguments":{"game":["--fml.forgeVersionX"],"jvm":["--fml.forgeVersion"]}})", std::nullopt},
      {R"({"id":"x","arguments":["--fml.forgeVersion"]})", std::nullopt},
      {R"({"id":"x","libraries":[{"name":"net.minecraftforge:fmlloader"}]})", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(summarize_version_json(c.json).loader, c.loader) << c.json;
}

TEST(VersionJson, FieldsAndTypes) {
  VersionSummary vanilla = summarize_version_json(R"({"id":"1.20.1","libraries":[{"name":"com.mojang:logging:1.1.1"}]})");
  EXPECT_EQ(vanilla.metadata_status, kRead);
  EXPECT_EQ(vanilla.version_id, "1.20.1");
  // Without inheritsFrom there is no game version, even though the id looks like one.
  EXPECT_EQ(vanilla.game_version, std::nullopt);
  EXPECT_EQ(vanilla.loader, std::nullopt);

  // Entries that are no object, or have no string as name, must not end the search: the one
  // well-formed library comes last.
  VersionSummary fabric = summarize_version_json(
      R"({"id":"fabric-loader-0.16.9-1.21.4","inheritsFrom":"1.21.4",
          "libraries":[5,{"name":7},{"url":"x"},"net.fabricmc:fabric-loader:0",{"name":"net.fabricmc:fabric-loader:0.16.9"}]})");
  EXPECT_EQ(fabric.version_id, "fabric-loader-0.16.9-1.21.4");
  EXPECT_EQ(fabric.game_version, "1.21.4");
  EXPECT_EQ(fabric.loader, "Fabric");

  // A field of the wrong type counts as absent and does not spoil the status. The libraries object
  // holds a Fabric name, yet it is not searched because it is no array.
  VersionSummary numeric = summarize_version_json(
      R"({"id":5,"inheritsFrom":null,"libraries":{"name":"net.fabricmc:fabric-loader:1"}})");
  EXPECT_EQ(numeric.metadata_status, kRead);
  EXPECT_EQ(numeric.version_id, std::nullopt);
  EXPECT_EQ(numeric.loader, std::nullopt);

  VersionSummary array = summarize_version_json(R"([{"id":"x"}])");
  EXPECT_EQ(array.metadata_status, kRead);
  EXPECT_EQ(array.version_id, std::nullopt);
}

TEST(VersionJson, LibraryNamesSkipsAndBorrows) {
  Result<JsonValue> doc = parse_json(R"([{"name":"a"},1,{"name":2},{"name":"b"},{}])");
  ASSERT_TRUE(doc.ok());
  std::vector<std::string_view> names;
  for (std::string_view name : library_names(&*doc)) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string_view>{"a", "b"}));
  // Equal data pointers prove that the views point into the document's own strings without a copy,
  // so doc must outlive names.
  EXPECT_EQ(names[0].data(), (*doc)[0]["name"].get_ref<const std::string&>().data());
  // A null pointer and a value that is no array both give an empty range, so callers can pass the
  // result of a lookup without testing it first.
  EXPECT_TRUE(library_names(nullptr).begin() == library_names(nullptr).end());
  JsonValue object = JsonValue::object();
  EXPECT_TRUE(library_names(&object).begin() == library_names(&object).end());
}

TEST(VersionJson, InvalidJsonGivesTheReadersMessage) {
  VersionSummary bad = summarize_version_json("{\"id\":");
  EXPECT_TRUE(bad.metadata_status.starts_with("未识别版本定义：")) << bad.metadata_status;
  // Being longer than the prefix means that a reason follows it.
  EXPECT_GT(bad.metadata_status.size(), std::string("未识别版本定义：").size());
  EXPECT_EQ(bad.version_id, std::nullopt);
  EXPECT_EQ(bad.loader, std::nullopt);
  // About a million open brackets must end in a failure status rather than exhaust the stack.
  VersionSummary deep = summarize_version_json(std::string(1 << 20, '['));
  EXPECT_TRUE(deep.metadata_status.starts_with("未识别版本定义：")) << deep.metadata_status;
}

TEST(VersionJsonFile, SizeCapAndMissingFile) {
  testing::TempDir dir;
  // The object takes 10 bytes and the spaces fill the file to exactly the cap. Whitespace after
  // the value is valid JSON, so the id is still read.
  const auto at_cap = dir.write("cap.json", "{\"id\":\"x\"}" + std::string(kVersionJsonCap - 10, ' '));
  EXPECT_EQ(read_version_json(at_cap).version_id, "x");

  const auto over = dir.write("over.json", std::string(kVersionJsonCap + 1, ' '));
  VersionSummary big = read_version_json(over);
  // A file of spaces would fail to parse anyway, so the full message is compared to show that the
  // size was the reason.
  EXPECT_EQ(big.metadata_status, "未识别版本定义：文件超出元数据读取上限：" + over.string());
  EXPECT_EQ(big.version_id, std::nullopt);

  VersionSummary missing = read_version_json(dir.path() / "missing.json");
  EXPECT_TRUE(missing.metadata_status.starts_with("未识别版本定义：")) << missing.metadata_status;
}

TEST(VersionJsonFile, LinkAndFifoDoNotBlockOrFollow) {
  testing::TempDir dir;
  const auto real = dir.write("real.json", R"({"id":"r"})");
  std::filesystem::create_symlink(real, dir.path() / "link.json");
  // The target is valid and would give "r", so a missing id shows that the link was not followed.
  EXPECT_EQ(read_version_json(dir.path() / "link.json").version_id, std::nullopt);
  // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a plain
  // open would hang the test. The ASSERT matters because a missing file would give the same status
  // prefix.
  ASSERT_EQ(::mkfifo((dir.path() / "fifo.json").c_str(), 0600), 0);
  VersionSummary fifo = read_version_json(dir.path() / "fifo.json");
  EXPECT_TRUE(fifo.metadata_status.starts_with("未识别版本定义：")) << fifo.metadata_status;
}

TEST(VersionJsonFile, RealMojangVersion) {
  LARKSPAN_REQUIRE_TESTDATA("PrismLauncher/tests/testdata/MojangVersionFormat/1.9.json", path);
  VersionSummary summary = read_version_json(path);
  EXPECT_EQ(summary.metadata_status, kRead);
  EXPECT_EQ(summary.version_id, "1.9");
  EXPECT_EQ(summary.game_version, std::nullopt);
  EXPECT_EQ(summary.loader, std::nullopt);
}

}  // namespace
}  // namespace larkspan::content
