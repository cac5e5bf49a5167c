/*
 * Checks the readers that turn fabric.mod.json, mods.toml and mcmod.info into one
 * CollectedMetadata. Each reader takes the raw bytes and appends to the caller's lists, with
 * add_declared_mod covering the fields of a single mod. A document whose structure is unusable
 * gives an error Status and leaves the collection empty, whereas smaller gaps, such as a missing
 * ID, become notes beside the values that were found. Lists drop repeated entries and are bounded,
 * so large documents are cut rather than refused.
 */
#include <gtest/gtest.h>

#include <string>

#include "content/mod_descriptors.hpp"

namespace larkspan::content {
namespace {

using Lines = std::vector<std::string>;

// The last argument says that several mods share the descriptor. Versions and descriptions then
// carry the mod's ID, or a fixed text when there is none, while IDs and names stay bare.
TEST(AddDeclaredMod, PrefixesVersionAndDescriptionWhenSeveral) {
  CollectedMetadata c;
  add_declared_mod(c, "a", "A", "1.0", "first", true);
  add_declared_mod(c, std::nullopt, std::nullopt, "2.0", std::nullopt, true);
  // This repeats the first mod without a description. The version is already listed as "a: 1.0",
  // so nothing new is added.
  add_declared_mod(c, "a", "A", "1.0", std::nullopt, true);
  EXPECT_EQ(c.ids, Lines{"a"});
  EXPECT_EQ(c.names, Lines{"A"});
  EXPECT_EQ(c.versions, (Lines{"a: 1.0", "未声明 ID: 2.0"}));
  EXPECT_EQ(c.descriptions, Lines{"a: first"});
}

// ---- fabric.mod.json ----

TEST(FabricModJson, SingleMod) {
  CollectedMetadata c;
  ASSERT_TRUE(read_fabric_mod_json(R"({"id":"examplemod","version":"1.0.0","name":"Example Mod",
      "authors":["Alice",{"name":"Bob"},{"contact":{}},3],"depends":{"minecraft":"~1.20.1","other":"x"}})",
                                   c)
                  .ok());
  EXPECT_EQ(c.ids, Lines{"examplemod"});
  EXPECT_EQ(c.versions, Lines{"1.0.0"});
  EXPECT_EQ(c.names, Lines{"Example Mod"});
  // Authors may be plain strings or objects with a name. The object that has only a contact and
  // the number 3 are skipped without a note.
  EXPECT_EQ(c.authors, (Lines{"Alice", "Bob"}));
  EXPECT_EQ(c.loaders, Lines{"Fabric"});
  // The value is kept as JSON text, quotes included, and the dependency "other" is not listed.
  EXPECT_EQ(c.compatibility, Lines{R"(minecraft: "~1.20.1")"});
  EXPECT_TRUE(c.notes.empty());
}

// Two array elements count as several mods, so versions get a prefix. The element without an ID
// still contributes its version and adds one note.
TEST(FabricModJson, SeveralModsAndMissingId) {
  CollectedMetadata c;
  ASSERT_TRUE(read_fabric_mod_json(R"([{"id":"a","version":"1.0"},{"version":"2.0"}])", c).ok());
  EXPECT_EQ(c.ids, Lines{"a"});
  EXPECT_EQ(c.versions, (Lines{"a: 1.0", "未声明 ID: 2.0"}));
  EXPECT_EQ(c.notes, Lines{"Fabric 模组未完整声明 ID 和版本"});
}

TEST(FabricModJson, StructuralFailuresAddNothing) {
  // One element that is not an object rejects the whole array, even though a valid mod comes
  // before it. Since nothing from that mod is left behind, the elements must be checked before any
  // is collected.
  for (std::string_view bytes : {"[]", R"([{"id":"a","version":"1"},"x"])", "5", R"("text")"}) {
    CollectedMetadata c;
    Status status = read_fabric_mod_json(bytes, c);
    ASSERT_FALSE(status.ok()) << bytes;
    EXPECT_EQ(status.error().message(), "需要模组对象或对象数组") << bytes;
    EXPECT_TRUE(c.loaders.empty() && c.ids.empty() && c.notes.empty()) << bytes;
  }
  CollectedMetadata c;
  EXPECT_FALSE(read_fabric_mod_json("{", c).ok());
}

// Arrays are written back as compact JSON, which removes the space after the comma. fabricloader
// comes out before java although the input has them the other way round, and the 600-character
// minecraft value is left out without a note.
TEST(FabricModJson, DependsValuesWrittenAsJsonAndOverlongSkipped) {
  CollectedMetadata c;
  ASSERT_TRUE(read_fabric_mod_json(R"({"id":"m","version":"1","depends":{"java":">=17","fabricloader":[">=0.14", "<1"],
      "minecraft":")" + std::string(600, 'x') +
                                       R"("}})",
                                   c)
                  .ok());
  EXPECT_EQ(c.compatibility, (Lines{R"(fabricloader: [">=0.14","<1"])", R"(java: ">=17")"}));
  EXPECT_TRUE(c.notes.empty());
}

TEST(FabricModJson, IconChoice) {
  // An icon is either a path or an object keyed by pixel size. Of 16, 64 and 128 the 128 entry
  // wins, and of 64 and 192 the 192 entry. "+128" and "0128" both count as 128, while 0, 2048 and
  // keys that are not plain numbers are passed over. A value that is not a string is skipped too,
  // so size 1 wins over 128 in that case. A path of 1025 characters is dropped, not shortened.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {R"("assets/m/icon.png")", "assets/m/icon.png"},
      {R"({"16":"s.png","128":"m.png","64":"l.png"})", "m.png"},
      {R"({"64":"a.png","192":"b.png"})", "b.png"},
      {R"({"0":"a.png","2048":"b.png"})", std::nullopt},
      {R"({"+128":"plus.png","100":"x.png"})", "plus.png"},
      {R"({"0128":"zero.png"})", "zero.png"},
      {R"({"+":"a.png","-5":"b.png","":"c.png","12a":"d.png"})", std::nullopt},
      {R"({"128":5,"1":"one.png"})", "one.png"},
      {R"("")", ""},
      {"\"" + std::string(1025, 'a') + "\"", std::nullopt},
      {"[\"a.png\"]", std::nullopt},
  };
  for (const auto& [icon, expected] : cases) {
    CollectedMetadata c;
    ASSERT_TRUE(read_fabric_mod_json(R"({"id":"m","version":"1","icon":)" + icon + "}", c).ok()) << icon;
    EXPECT_EQ(c.preview_entry, expected) << icon;
  }
}

// The first mod has no icon and does not block the search; once "b.png" is taken, the third mod
// can't replace it.
TEST(FabricModJson, FirstModWithAnIconWins) {
  CollectedMetadata c;
  ASSERT_TRUE(read_fabric_mod_json(R"([{"id":"a","version":"1"},{"id":"b","version":"1","icon":"b.png"},
      {"id":"c","version":"1","icon":"c.png"}])",
                                   c)
                  .ok());
  EXPECT_EQ(c.preview_entry, "b.png");
}

TEST(FabricModJson, OnlyTheFirst256ModsAreRead) {
  std::string bytes = "[";
  // Every element except the first is preceded by a comma. The IDs run from m0 to m299, and m255
  // is the last one kept.
  for (int i = 0; i < 300; ++i)
    bytes += std::string(i ? "," : "") + R"({"id":"m)" + std::to_string(i) + R"(","version":"1"})";
  bytes += "]";
  CollectedMetadata c;
  ASSERT_TRUE(read_fabric_mod_json(bytes, c).ok());
  EXPECT_EQ(c.ids.size(), 256u);
  EXPECT_EQ(c.ids.back(), "m255");
}

// ---- mods.toml ----

TEST(ModsToml, ReadsModsAndLoaderVersion) {
  CollectedMetadata c;
  // A multi-line description keeps its inner line break but loses the ones at both ends. The
  // authors string is stored as one entry and not split at the comma.
  ASSERT_TRUE(read_mods_toml(R"toml(modLoader="javafml"
loaderVersion="[47,)"
[[mods]]
modId="examplemod"
version="1.2.3"
displayName="Example"
description='''
Multi-line
description
'''
authors="Alice, Bob"
logoFile="logo.png"
)toml",
                             "Forge", c)
                  .ok());
  EXPECT_EQ(c.loaders, Lines{"Forge"});
  // The loader name passed by the caller appears in the loader list, in this line and in the
  // notes, so the same reader serves Forge and NeoForge.
  EXPECT_EQ(c.compatibility, Lines{"Forge loaderVersion: [47,)"});
  EXPECT_EQ(c.ids, Lines{"examplemod"});
  EXPECT_EQ(c.versions, Lines{"1.2.3"});
  EXPECT_EQ(c.names, Lines{"Example"});
  EXPECT_EQ(c.descriptions, Lines{"Multi-line\ndescription"});
  EXPECT_EQ(c.authors, Lines{"Alice, Bob"});
  EXPECT_EQ(c.preview_entry, "logo.png");
  EXPECT_TRUE(c.notes.empty());
}

// A version still holding a build placeholder is stored as declared, and a note says so. The
// authors value is an array here and is ignored, since this reader takes it only as a string.
TEST(ModsToml, PlaceholderVersionAndMissingModId) {
  CollectedMetadata c;
  ASSERT_TRUE(read_mods_toml("[[mods]]\nversion=\"${file.jarVersion}\"\nauthors=[\"x\"]\n", "NeoForge", c).ok());
  EXPECT_EQ(c.versions, Lines{"${file.jarVersion}"});
  EXPECT_EQ(c.notes, (Lines{"模组版本含构建占位符，保留原声明且不猜测实际版本", "NeoForge 模组未声明 modId"}));
  EXPECT_TRUE(c.authors.empty());
}

// The inline form is read like [[mods]] tables. The number 5 is treated as a mod without a modId:
// it adds the note, and it makes the count two, which is why the version gets the "a: " prefix.
TEST(ModsToml, InlineModsAndNonTableElements) {
  CollectedMetadata c;
  ASSERT_TRUE(read_mods_toml(R"(mods=[{modId="a",version="1"}, 5])", "Forge", c).ok());
  EXPECT_EQ(c.versions, Lines{"a: 1"});
  EXPECT_EQ(c.notes, Lines{"Forge 模组未声明 modId"});
}

TEST(ModsToml, StructuralFailures) {
  // A single [mods] table is reported as a missing array, and an array without elements has its
  // own message.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"modLoader=\"javafml\"\n", "缺少 [[mods]] 数组"},
      {"[mods]\nmodId=\"a\"\n", "缺少 [[mods]] 数组"},
      {"mods=[]\n", "[[mods]] 数组为空"},
  };
  for (const auto& [bytes, message] : cases) {
    CollectedMetadata c;
    Status status = read_mods_toml(bytes, "Forge", c);
    ASSERT_FALSE(status.ok()) << bytes;
    EXPECT_EQ(status.error().message(), message);
    EXPECT_TRUE(c.loaders.empty());
  }
}

// The index in the message counts bytes from zero: a, = and the quote are 0 to 2, so the bad byte
// is at 3. A character cut off by the end of input is reported as incomplete rather than invalid.
TEST(ModsToml, InvalidUtf8AndSyntax) {
  CollectedMetadata c;
  Status bad_utf8 = read_mods_toml("a=\"\xff\"\n", "Forge", c);
  ASSERT_FALSE(bad_utf8.ok());
  EXPECT_EQ(bad_utf8.error().message(), "invalid utf-8 sequence of 1 bytes from index 3");
  Status truncated = read_mods_toml("a=\"\xe4\xb8", "Forge", c);
  ASSERT_FALSE(truncated.ok());
  EXPECT_EQ(truncated.error().message(), "incomplete utf-8 byte sequence from index 3");
  Status syntax = read_mods_toml("[[mods]\n", "Forge", c);
  ASSERT_FALSE(syntax.ok());
  EXPECT_NE(syntax.error().message().find("line 1"), std::string::npos) << syntax.error().message();
}

// Nesting can come from arrays, inline tables, dotted keys and dotted headers, and each route must
// be refused. A parser that recurses once per level could run out of stack on such input, so the
// depth has to be limited first.
TEST(ModsToml, DeepNestingIsRefusedBeforeParsing) {
  CollectedMetadata c;
  EXPECT_FALSE(read_mods_toml("a=" + std::string(100000, '['), "Forge", c).ok());
  EXPECT_FALSE(read_mods_toml("a=" + std::string(10000, '{'), "Forge", c).ok());
  std::string dotted = "k";
  // This gives a key of 50001 parts, deep nesting without a single bracket. It is tried both as a
  // key and as a table header.
  for (int i = 0; i < 50000; ++i) dotted += ".k";
  EXPECT_FALSE(read_mods_toml(dotted + "=1\n", "Forge", c).ok());
  EXPECT_FALSE(read_mods_toml("[" + dotted + "]\n", "Forge", c).ok());
  // Dots inside strings and comments, and floats in arrays, are no nesting.
  ASSERT_TRUE(read_mods_toml("# a.b.c.d.e.f.g.h.i.j.k.l.m.n.o.p.q.r.s.t.u.v.w.x.y.z.a.b.c.d.e.f.g.h\n"
                             "x=[1.5,2.5,3.5,4.5,5.5,6.5,7.5,8.5,9.5,1.5,2.5,3.5,4.5,5.5,6.5,7.5,8.5,9.5,1.5,2.5,3.5,"
                             "4.5,5.5,6.5,7.5,8.5,9.5,1.5,2.5,3.5,4.5,5.5,6.5,7.5]\n"
                             "s=\"" +
                                 std::string(100, '.') +
                                 "[[[[\"\n"
                                 "[[mods]]\nmodId=\"a\"\n",
                             "Forge", c)
                  .ok());
}

// All 300 tables are well formed, so the limit is the only reason for a note, and it appears once
// rather than for each of the 44 dropped mods.
TEST(ModsToml, MoreThan256Mods) {
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes += "[[mods]]\nmodId=\"m" + std::to_string(i) + "\"\n";
  CollectedMetadata c;
  ASSERT_TRUE(read_mods_toml(bytes, "Forge", c).ok());
  EXPECT_EQ(c.ids.size(), 256u);
  EXPECT_EQ(c.notes, Lines{"单个 JAR 模组条目超过 256，已限制展示"});
}

// Only dependencies on the platform that also state a versionRange are listed, as owner, arrow and
// range. The jei entry, the minecraft entry without a range and the plain table under notarray are
// all left out.
TEST(ModsToml, Dependencies) {
  CollectedMetadata c;
  ASSERT_TRUE(read_mods_toml(R"toml([[mods]]
modId="examplemod"
[[dependencies.examplemod]]
modId="neoforge"
versionRange="[20.4,)"
[[dependencies.examplemod]]
modId="jei"
versionRange="[1,)"
[[dependencies.examplemod]]
modId="minecraft"
[[dependencies.aaa]]
modId="minecraft"
versionRange="[1.20.4]"
[dependencies.notarray]
modId="forge"
)toml",
                             "NeoForge", c)
                  .ok());
  // "aaa" is written last but listed first, and it need not be a mod declared in this file.
  EXPECT_EQ(c.compatibility, (Lines{"aaa → minecraft: [1.20.4]", "examplemod → neoforge: [20.4,)"}));
}

// ---- mcmod.info ----

TEST(McmodInfo, ObjectWithModList) {
  CollectedMetadata c;
  ASSERT_TRUE(read_mcmod_info(R"({"modListVersion":2,"modList":[{"modid":"old","name":"Old Mod","version":"1.7",
      "authorList":["A",5,"B"],"mcversion":"1.7.10","logoFile":"logo.png","description":"d"}]})",
                              c)
                  .ok());
  // The loader label names the descriptor, which keeps it distinct from the "Forge" given by
  // mods.toml.
  EXPECT_EQ(c.loaders, Lines{"Forge（mcmod.info）"});
  EXPECT_EQ(c.ids, Lines{"old"});
  EXPECT_EQ(c.names, Lines{"Old Mod"});
  EXPECT_EQ(c.versions, Lines{"1.7"});
  EXPECT_EQ(c.descriptions, Lines{"d"});
  EXPECT_EQ(c.authors, (Lines{"A", "B"}));
  // mcversion is turned into a compatibility line for minecraft. Among the authors, the number 5
  // is skipped.
  EXPECT_EQ(c.compatibility, Lines{"minecraft: 1.7.10"});
  EXPECT_EQ(c.preview_entry, "logo.png");
}

// The root may also be the array itself. A string between two mods is passed over, whereas the
// Fabric reader rejects the whole document for it.
TEST(McmodInfo, ArrayRootAndNonObjectElements) {
  CollectedMetadata c;
  ASSERT_TRUE(read_mcmod_info(R"([{"modid":"a","version":"1"}, "x", {"modid":"b","version":"2"}])", c).ok());
  EXPECT_EQ(c.versions, (Lines{"a: 1", "b: 2"}));
}

TEST(McmodInfo, StructuralFailures) {
  // An array that exists but is empty gets one message; a missing modList, one of the wrong type
  // or a root that is a number gets the other.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"[]", "mcmod.info 模组数组为空"},
      {R"({"modList":[]})", "mcmod.info 模组数组为空"},
      {R"({"mods":[]})", "mcmod.info 缺少模组数组"},
      {R"({"modList":{}})", "mcmod.info 缺少模组数组"},
      {"7", "mcmod.info 缺少模组数组"},
  };
  for (const auto& [bytes, message] : cases) {
    CollectedMetadata c;
    Status status = read_mcmod_info(bytes, c);
    ASSERT_FALSE(status.ok()) << bytes;
    EXPECT_EQ(status.error().message(), message) << bytes;
    EXPECT_TRUE(c.loaders.empty());
  }
}

}  // namespace
}  // namespace larkspan::content

namespace larkspan::content {
namespace {

// Reproducers found by fuzzing the TOML reader: each must end in a clean error or a clean reading.
TEST(ModsToml, FuzzRegressions) {
  // The first input needs its length of 2 because it contains a zero byte, where a plain literal
  // would end. The others put non-ASCII bytes in a key, after a number and after a backslash, or
  // stop inside a table header.
  for (std::string_view bytes :
       {std::string_view("[\0", 2), std::string_view("\xce\xa6"), std::string_view("x = 1\xc3\xa9"),
        std::string_view("\"\"\"\\\xc3\xa9\"\"\""), std::string_view("[\n"), std::string_view("a=1\n[=")}) {
    CollectedMetadata c;
    EXPECT_FALSE(read_mods_toml(bytes, "Forge", c).ok());
  }
}

// A byte order mark, quoted keys and text outside ASCII must come through the reader unchanged,
// both in values and in table names.
TEST(ModsToml, NonAsciiTextKeepsItsMeaning) {
  CollectedMetadata c;
  ASSERT_TRUE(read_mods_toml("\xEF\xBB\xBF# 注释 é\n"
                             "[[mods]]\n"
                             "\"modId\"=\"模组\"\n"
                             "displayName='Φ \"quoted\" \\ back'\n"
                             "description=\"\"\"第一行\\\n"
                             "    第二行 😀\"\"\"\n"
                             "authors='''\n"
                             "Élise''''\n"
                             "[[dependencies.\"模组\"]]\n"
                             "modId=\"minecraft\"\n"
                             "versionRange=\"[1.20,)\"\n",
                             "Forge", c)
                  .ok());
  EXPECT_EQ(c.ids, Lines{"模组"});
  EXPECT_EQ(c.names, Lines{"Φ \"quoted\" \\ back"});
  // In a multi-line basic string, a backslash at the end of a line removes the break and the
  // indentation after it, so the two parts join directly.
  EXPECT_EQ(c.descriptions, Lines{"第一行第二行 😀"});
  // Four quotes end the literal string: the last three close it, and the first belongs to the
  // text.
  EXPECT_EQ(c.authors, Lines{"Élise'"});
  EXPECT_EQ(c.compatibility, Lines{"模组 → minecraft: [1.20,)"});
}

}  // namespace
}  // namespace larkspan::content
