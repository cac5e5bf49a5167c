/*
 * Builds small game folder trees on disk, walks them with discover() and compares the items,
 * issues and source lists it returns. Most tests go through run(), which passes a cancel flag that
 * stays unset. Roots are walked before custom sources, and a root leads on to its version folders
 * and to the folders named in launcher_profiles.json. A folder reached in several ways becomes one
 * instance, described by the way that came first. The rule that refuses system folders as game
 * directories is also tested by itself, without a walk.
 */
#include "scanner/discovery.hpp"
#include "scanner/game_dir_refusal.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "paths/paths.hpp"
#include "scanner_fixture.hpp"
#include "support/plain_user.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"
#include "support/testdata.hpp"

namespace larkspan::scanner {
namespace {

using larkspan::testing::TempDir;
using records::ItemKind;
using test::custom_source;
using test::find_item;
using test::items_of;
using test::names_of;
using test::root_source;
using test::version_json;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

Discovery run(const std::vector<records::Source>& sources) {
  std::atomic<bool> cancel{false};
  return discover(sources, cancel);
}

TEST(Discover, NoSourcesGiveAnEmptyDiscovery) {
  const Discovery d = run({});
  EXPECT_THAT(d.items, IsEmpty());
  EXPECT_THAT(d.complete_sources, IsEmpty());
  EXPECT_THAT(d.incomplete_sources, IsEmpty());
  EXPECT_THAT(d.offline_sources, IsEmpty());
  EXPECT_THAT(d.issues, IsEmpty());
}

// The same folder is configured twice, once with a trailing slash. It must give one instance and
// one mod, described as the root, while both sources are reported as complete.
TEST(Discover, RootAndCustomSourceOnTheSameFolder) {
  TempDir dir;
  const std::filesystem::path mc = dir.mkdir("mc");
  dir.write("mc/mods/a.jar", "x");
  const std::filesystem::path same = mc.string() + "/";
  // The custom source comes first in the settings; roots are walked first all the same.
  const Discovery d = run({custom_source(same), root_source(mc)});
  const auto instances = items_of(d, ItemKind::Instance);
  ASSERT_EQ(instances.size(), 1u);
  EXPECT_EQ(instances[0]->ownership, "共享目录 / 根目录文件");
  // The item belongs to the root's source even though the custom one stands first in the settings.
  EXPECT_EQ(instances[0]->source, paths::compare_key(mc));
  EXPECT_EQ(instances[0]->metadata_status, kInstanceStatus);
  EXPECT_EQ(items_of(d, ItemKind::Mod).size(), 1u);
  EXPECT_THAT(d.complete_sources, ElementsAre(paths::compare_key(mc), paths::compare_key(same)));
  EXPECT_THAT(d.issues, IsEmpty());
}

TEST(Discover, VersionJsonChoice) {
  struct Case {
    const char* label;
    std::vector<std::pair<std::string, std::string>> files;
    // Absent when no version definition may be chosen. The version's name then falls back to the
    // folder's name.
    std::optional<std::string> version_id;
  };
  // The file named after the folder wins; otherwise a JSON file counts only if it is the only one.
  // With a.json and b.json there is no way to tell which is meant, so neither is taken. The
  // extension is matched in lower case, so 1.20.1.JSON is passed over although its stem fits.
  const Case cases[] = {
      {"own name wins", {{"1.20.1.json", version_json("own")}, {"extra.json", version_json("extra")}}, "own"},
      {"single other file", {{"other.json", version_json("other")}}, "other"},
      {"two without own name", {{"a.json", version_json("a")}, {"b.json", version_json("b")}}, std::nullopt},
      {"upper-case extension", {{"1.20.1.JSON", version_json("upper")}}, std::nullopt},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::filesystem::path v = dir.mkdir("versions/1.20.1");
    for (const auto& [name, text] : c.files) dir.write(std::filesystem::path("versions/1.20.1") / name, text);
    const Discovery d = run({root_source(dir.path())});
    const records::Item* version = find_item(d, ItemKind::Version, v);
    ASSERT_NE(version, nullptr) << c.label;
    EXPECT_EQ(version->version_id, c.version_id) << c.label;
    // For the folder "1.20.1" holding only other.json the name becomes "other", while the folder
    // field below keeps "1.20.1".
    EXPECT_EQ(version->name, c.version_id.value_or("1.20.1")) << c.label;
    EXPECT_EQ(version->folder, "1.20.1") << c.label;
    if (c.version_id) {
      EXPECT_EQ(version->metadata_status, "版本 JSON；游戏目录关联由实际内容或用户指定确认") << c.label;
    } else {
      EXPECT_EQ(version->metadata_status, kNoVersionJsonStatus) << c.label;
    }
    EXPECT_EQ(version->ownership, kUnconfirmedVersionOwnership) << c.label;
    // The folder holds nothing but JSON files, so it is not taken for a game directory and no
    // association is guessed.
    EXPECT_FALSE(version->game_dir) << c.label;
  }
}

TEST(Discover, IsolatedVersionFolderIsAlsoAGameDirectory) {
  TempDir dir;
  const std::filesystem::path iso = dir.mkdir("versions/iso");
  dir.write("versions/iso/iso.json", version_json("Iso-Fabric", "1.20.1", true));
  // Folders such as mods and saves inside a version folder make it a game directory of its own,
  // which then gives a version item and an instance item for the same path.
  dir.mkdir("versions/iso/mods");
  dir.write("versions/iso/mods/sodium.jar", "x");
  dir.mkdir("versions/iso/saves/Island");
  dir.write("versions/iso/saves/Island/datapacks/dp/pack.mcmeta", "{}");
  dir.mkdir("versions/iso/saves/Island/datapacks/dp/data");
  dir.mkdir("saves/Shared");
  const std::filesystem::path plain = dir.mkdir("versions/plain");
  dir.write("versions/plain/plain.json", version_json("plain"));
  // A plain file with the name of a content folder does not make the version isolated; the entry
  // has to be a folder.
  dir.write("versions/plain/mods", "a file, not a folder");

  const Discovery d = run({root_source(dir.path())});
  const records::Item* version = find_item(d, ItemKind::Version, iso);
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->ownership, "独立内容目录");
  EXPECT_EQ(version->game_dir, iso);
  EXPECT_EQ(version->game_version, "1.20.1");
  EXPECT_EQ(version->loader, "Fabric");
  const records::Item* instance = find_item(d, ItemKind::Instance, iso);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->ownership, "独立目录 · Iso-Fabric");
  EXPECT_EQ(instance->game_dir, iso);
  // The two ids differ only in the kind before the colon. The part from the colon on is the same
  // compare key, so either can be derived from the other.
  EXPECT_EQ(version->id.substr(version->id.find(':')), instance->id.substr(instance->id.find(':')));
  EXPECT_EQ(version->id, "version:" + paths::compare_key(iso));

  const records::Item* unconfirmed = find_item(d, ItemKind::Version, plain);
  ASSERT_NE(unconfirmed, nullptr);
  EXPECT_EQ(unconfirmed->ownership, "游戏目录未确认；可手动关联");
  EXPECT_EQ(find_item(d, ItemKind::Instance, plain), nullptr);

  // The world and the mod of the isolated folder take the version's id and loader, not its game version.
  const records::Item* island = find_item(d, ItemKind::World, iso / "saves" / "Island");
  ASSERT_NE(island, nullptr);
  EXPECT_EQ(island->version_id, "Iso-Fabric");
  EXPECT_EQ(island->loader, "Fabric");
  // The game version stays empty although the version item has 1.20.1, as this field of a world is
  // not filled from the folder it lies in.
  EXPECT_FALSE(island->game_version);
  EXPECT_EQ(island->ownership, "独立目录 · Iso-Fabric");
  const records::Item* pack = find_item(d, ItemKind::DataPack, iso / "saves" / "Island" / "datapacks" / "dp");
  ASSERT_NE(pack, nullptr);
  // A data pack names the world that holds it after the ownership of the game directory, so packs
  // of different worlds can be told apart.
  EXPECT_EQ(pack->ownership, "独立目录 · Iso-Fabric · 世界 Island");
  EXPECT_EQ(pack->game_dir, iso);
  EXPECT_EQ(pack->version_id, "Iso-Fabric");
  const records::Item* mod = find_item(d, ItemKind::Mod, iso / "mods" / "sodium.jar");
  ASSERT_NE(mod, nullptr);
  EXPECT_EQ(mod->version_id, "Iso-Fabric");
  // A world of the shared root gets neither.
  const records::Item* shared = find_item(d, ItemKind::World, dir.path() / "saves" / "Shared");
  ASSERT_NE(shared, nullptr);
  EXPECT_FALSE(shared->version_id);
  EXPECT_FALSE(shared->loader);
  EXPECT_EQ(shared->ownership, "共享目录 / 根目录文件");

  // Walk order: versions, then the root's instance and content, then the isolated folder's.
  std::vector<ItemKind> kinds;
  // The order is part of what callers get: both versions come before any game directory, and
  // within a directory the instance comes before its content.
  for (const records::Item& item : d.items) kinds.push_back(item.kind);
  EXPECT_THAT(kinds, ElementsAre(ItemKind::Version, ItemKind::Version, ItemKind::Instance, ItemKind::World,
                                 ItemKind::Instance, ItemKind::Mod, ItemKind::World, ItemKind::DataPack));
  EXPECT_THAT(d.complete_sources, ElementsAre(paths::compare_key(dir.path())));
}

TEST(Discover, ProfilesAddGameDirectories) {
  TempDir dir;
  const std::filesystem::path mc = dir.mkdir("mc");
  const std::filesystem::path iso = dir.mkdir("mc/versions/iso");
  dir.mkdir("mc/versions/iso/saves");
  const std::filesystem::path named = dir.mkdir("named");
  const std::filesystem::path unnamed = dir.mkdir("unnamed");
  dir.mkdir("unnamed/saves/W");
  const std::filesystem::path file = dir.write("file.txt", "x");
  // The entries cover a named and an unnamed folder, two folders the root walk already covers, a
  // relative path, a file, and two without a usable gameDir. Unknown fields such as "icon" and
  // "settings" must not stop the reading.
  dir.write("mc/launcher_profiles.json", R"({
    "profiles": {
      "a": {"name": "Alpha", "gameDir": ")" + named.string() +
                                             R"(", "type": "custom", "icon": {"x": [1, 2]}},
      "b": {"gameDir": ")" + unnamed.string() +
                                             R"("},
      "c": {"name": "Self", "gameDir": ")" + mc.string() +
                                             R"("},
      "d": {"name": "Iso", "gameDir": ")" + iso.string() +
                                             R"("},
      "e": {"name": "Relative", "gameDir": "relative/dir"},
      "f": {"name": "File", "gameDir": ")" + file.string() +
                                             R"("},
      "g": {"name": "No dir"},
      "h": {"name": null, "gameDir": null}
    },
    "settings": {"enableSnapshots": true}
  })");

  const Discovery d = run({root_source(mc)});
  EXPECT_EQ(find_item(d, ItemKind::Instance, named)->ownership, "官方自定义 gameDir · Alpha");
  // A profile without a name is still taken; the label then ends after the separator.
  EXPECT_EQ(find_item(d, ItemKind::Instance, unnamed)->ownership, "官方自定义 gameDir · ");
  // The root and the isolated folder were already taken by the root's own walk, so the profiles
  // "Self" and "Iso" do not rename them. Together with the two new folders that gives four
  // instances.
  EXPECT_EQ(find_item(d, ItemKind::Instance, mc)->ownership, "共享目录 / 根目录文件");
  EXPECT_EQ(find_item(d, ItemKind::Instance, iso)->ownership, "独立目录 · iso");
  EXPECT_EQ(items_of(d, ItemKind::Instance).size(), 4u);
  const records::Item* world = find_item(d, ItemKind::World, unnamed / "saves" / "W");
  ASSERT_NE(world, nullptr);
  // Content found through a profile belongs to the root whose profiles file named it, not to the
  // folder it lies in.
  EXPECT_EQ(world->root, mc);
  EXPECT_EQ(world->source, paths::compare_key(mc));
  // Only a gameDir that is given but unusable is reported. An absent or null one passes silently,
  // and a bad profile does not make the source incomplete.
  EXPECT_THAT(d.issues, ElementsAre("请选择绝对路径：relative/dir", "gameDir 不是目录：" + file.string()));
  EXPECT_THAT(d.complete_sources, ElementsAre(paths::compare_key(mc)));
}

// A profiles file is downloaded content: a gameDir naming the whole system, a system folder, the
// user's home or a folder that holds a registered source is refused with an issue (compared in
// canonical form, so a link to one is refused too); other folders outside the root still count.
TEST(Discover, ProfilesRefuseSystemFoldersTheHomeAndFoldersHoldingASource) {
  TempDir dir;
  const std::filesystem::path top = std::filesystem::canonical(dir.path());
  const std::filesystem::path mc = dir.mkdir("games/mc");
  const std::filesystem::path custom = dir.mkdir("worlds/custom");
  const std::filesystem::path home = dir.mkdir("home");
  const std::filesystem::path outside = dir.mkdir("outside");
  // HOME points to a link while the profile below names the real folder, so the refusal only works
  // if both are resolved before they are compared.
  std::filesystem::create_directory_symlink(home, top / "home-link");
  testing::ScopedEnv home_env("HOME", (top / "home-link").string());

  struct Case {
    std::string game_dir;
    // Holds a short label for the expected kind of message, which the loop below turns into the
    // full text.
    const char* refusal;  // nullptr: accepted as a game directory
  };
  const std::string system = "gameDir 是系统目录或主目录，已跳过：";
  const std::string holding = "gameDir 包含已添加的目录，已跳过：";
  // The temporary folder holds both the home folder and the sources, and the message about the
  // home is the one expected, so that rule is asked first.
  std::vector<Case> cases = {
      {"/", "system"},
      {"/etc", "system"},
      {"/usr", "system"},
      {"/var", "system"},
      {"/proc", "system"},
      {"/dev", "system"},
      {std::filesystem::canonical("/bin").string(), "system"},  // /usr/bin where /bin links there
      {std::filesystem::canonical("/lib").string(), "system"},
      {home.string(), "system"},
      {(top / "games").string(), "holding"},
      {(top / "worlds").string(), "holding"},
      {top.string(), "system"},  // it holds the home folder
      {outside.string(), nullptr},
      {custom.string(), nullptr},  // the source itself: taken once, by the source
  };
  std::string profiles;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Numbering from 10 gives keys of equal length, p10 to p23, so they come in the order of the
    // cases whether they are read in file order or sorted by text. The expected issues rely on
    // that order.
    profiles += std::string(i ? "," : "") + "\"p" + std::to_string(10 + i) + "\":{\"name\":\"P\",\"gameDir\":\"" +
                cases[i].game_dir + "\"}";
  }
  dir.write("games/mc/launcher_profiles.json", "{\"profiles\":{" + profiles + "}}");

  const Discovery d = run({root_source(mc), custom_source(custom)});
  std::vector<std::string> expected_issues;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.game_dir);
    const records::Item* instance = find_item(d, ItemKind::Instance, c.game_dir);
    // For the custom source's own folder this only shows that an instance exists; it comes from
    // the source, and no issue may be added for the profile that names it too.
    if (c.refusal == nullptr) {
      EXPECT_NE(instance, nullptr);
      continue;
    }
    EXPECT_EQ(instance, nullptr);
    expected_issues.push_back((std::string(c.refusal) == "system" ? system : holding) + c.game_dir);
  }
  EXPECT_EQ(d.issues, expected_issues);
  EXPECT_EQ(find_item(d, ItemKind::Instance, outside)->ownership, "官方自定义 gameDir · P");
  // The root, the folder outside it and the custom source. The custom source would raise this
  // count if the profile and the source each added it.
  EXPECT_EQ(items_of(d, ItemKind::Instance).size(), 3u);
}

// Refused by rule, not by a list: the system's folders and everything below its own trees, the home
// folder and what holds it; a game folder on a second disk or in the home folder is accepted.
TEST(GameDirRefusalRule, SystemTreesTheHomeAndWhatHoldsItAreRefusedOtherFoldersAccepted) {
  // No sources are passed, so only the system and home rules apply. The home folder is given with
  // a trailing slash, which must not keep "/home/player" from matching.
  const GameDirRefusal refusal({}, std::filesystem::path("/home/player/"));
  // Some folders are refused with everything below them, as "/opt" and "/opt/game" show. Others,
  // such as "/mnt" and "/tmp", are refused only themselves, since a disk or a game folder may lie
  // below them.
  const char* refused[] = {"/",        "/home",       "/home/player", "/root",     "/usr/share", "/usr/share/games",
                           "/var/lib", "/var",        "/opt",         "/opt/game", "/mnt",       "/media",
                           "/srv",     "/srv/mc",     "/etc/ssl",     "/boot/efi", "/proc/1",    "/sys/class",
                           "/dev/shm", "/run/user/1", "/tmp",         "/usr",      "/etc"};
  const char* accepted[] = {"/mnt/games/.minecraft",
                            "/media/player/disk/mc",
                            "/home/player/games/mc",
                            "/home/other/mc",
                            "/games/mc",
                            "/tmp/mc",
                            "/data"};
  for (const char* path : refused) {
    EXPECT_EQ(refusal.refusal(path, path),
              std::optional<std::string>(std::string("gameDir 是系统目录或主目录，已跳过：") + path))
        << path;
  }
  for (const char* path : accepted) EXPECT_EQ(refusal.refusal(path, path), std::nullopt) << path;
  // Folders of the system that are links are refused under the name they resolve to too.
  for (const char* linked : {"/bin", "/sbin", "/lib"}) {
    // The variant with an error code is used so that a system without one of these folders skips
    // it instead of ending the test with an exception.
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(linked, error);
    if (error) continue;
    EXPECT_NE(refusal.refusal(resolved, resolved.string()), std::nullopt) << resolved;
    // The path below need not exist; it shows that the whole tree under the resolved folder is
    // refused.
    EXPECT_NE(refusal.refusal(resolved / "x", resolved.string()), std::nullopt) << resolved;
  }
}

TEST(Discover, BadLauncherProfilesGiveAnIssueAndTheRootIsStillRead) {
  struct Case {
    const char* label;
    std::string text;
    std::string issue_start;
  };
  // Two bytes of JSON and one less than the cap in spaces make one byte over the cap. The text
  // would parse well, so only the size can cause the refusal.
  const std::string over_cap = "{}" + std::string(kLauncherProfilesCap - 1, ' ');
  const Case cases[] = {
      {"one byte over 4 MiB", over_cap, "官方配置读取失败：文件超出元数据读取上限："},
      {"duplicate field", R"({"profiles":{"a":{"name":"x","name":"y"}}})",
       "官方配置读取失败：duplicate field `name` at line 1 column "},
      {"trailing text", "{} x", "官方配置读取失败："},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::filesystem::path json = dir.write("launcher_profiles.json", c.text);
    dir.mkdir("saves/World");
    const Discovery d = run({root_source(dir.path())});
    ASSERT_EQ(d.issues.size(), 1u) << c.label;
    // Only the start is compared, because the message goes on with details such as the file's path
    // or the column of the error.
    EXPECT_TRUE(d.issues[0].starts_with(c.issue_start)) << c.label << ": " << d.issues[0];
    EXPECT_NE(find_item(d, ItemKind::World, dir.path() / "saves" / "World"), nullptr) << c.label;
    // The profiles file is an extra: failing to read it gives an issue but leaves the source
    // complete, so the world beside it is found as usual.
    EXPECT_THAT(d.complete_sources, ElementsAre(paths::compare_key(dir.path()))) << c.label;
  }
  // Exactly the cap is read.
  TempDir dir;
  // 2 + (cap - 2) bytes is exactly the cap, which shows that the limit itself is still allowed.
  dir.write("launcher_profiles.json", "{}" + std::string(kLauncherProfilesCap - 2, ' '));
  EXPECT_THAT(run({root_source(dir.path())}).issues, IsEmpty());
}

TEST(Discover, TemporaryPrefixIsCaseSensitive) {
  TempDir dir;
  // Entries starting with ".larkspan-" in exactly this spelling are passed over as temporary. The
  // other spellings may be a user's own folders and files, so they have to be listed.
  dir.mkdir("saves/.larkspan-copy");
  dir.mkdir("saves/.Larkspan-copy");
  dir.mkdir("saves/World");
  dir.write("saves/notes.txt", "not a world");
  dir.write("mods/.larkspan-partial.jar", "x");
  dir.write("mods/.LARKSPAN-kept.jar", "x");
  const Discovery d = run({custom_source(dir.path())});
  EXPECT_THAT(names_of(items_of(d, ItemKind::World)), ElementsAre(".Larkspan-copy", "World"));
  EXPECT_THAT(names_of(items_of(d, ItemKind::Mod)), ElementsAre(".LARKSPAN-kept.jar"));
  EXPECT_EQ(find_item(d, ItemKind::Instance, dir.path())->ownership, "自定义游戏目录（手动添加）");
}

TEST(Discover, CancellingDuringTheVersionsWalk) {
  TempDir dir;
  // Each kind of content is placed where a walk that ignored the cancel would find it, so the
  // missing items below show how far the walk got.
  const std::filesystem::path mc = dir.mkdir("mc");
  for (const char* v : {"a", "b", "c"}) dir.mkdir(std::filesystem::path("mc/versions") / v);
  dir.write("mc/mods/x.jar", "x");
  dir.mkdir("mc/saves/W0");
  const std::filesystem::path gd = dir.mkdir("gd");
  dir.mkdir("gd/saves/W1");
  dir.write("gd/saves/W1/datapacks/p.zip", "x");
  dir.write("mc/launcher_profiles.json", R"({"profiles":{"p":{"name":"P","gameDir":")" + gd.string() + R"("}}})");
  const std::filesystem::path other = dir.mkdir("other");

  // Read 1: before the root; 2: before version a; 3: before version b, set from then on.
  int calls = 0;
  // The first two questions are answered with no and all later ones with yes, so the cancel
  // strikes just before version b, always at the same point of the walk.
  const Discovery d = discover({root_source(mc), custom_source(other)}, CancelCheck([&] { return ++calls >= 3; }));
  EXPECT_THAT(names_of(items_of(d, ItemKind::Version)), ElementsAre("a"));
  // What is left of the root after the cancel is short: its game directories and their worlds are
  // still listed, but the mods and the data packs inside the worlds are not.
  EXPECT_THAT(names_of(items_of(d, ItemKind::Instance)), ElementsAre("mc", "gd"));
  EXPECT_THAT(names_of(items_of(d, ItemKind::World)), ElementsAre("W0", "W1"));
  EXPECT_THAT(items_of(d, ItemKind::Mod), IsEmpty());
  EXPECT_THAT(items_of(d, ItemKind::DataPack), IsEmpty());
  EXPECT_EQ(find_item(d, ItemKind::Instance, other), nullptr);
  // The cancelled source is still listed as complete, so this list alone does not tell a caller
  // that the whole source was walked.
  EXPECT_THAT(d.complete_sources, ElementsAre(paths::compare_key(mc)));

  // With the flag set from the start not even the instance of the root is added.
  std::atomic<bool> cancel{true};
  EXPECT_THAT(discover({root_source(mc)}, cancel).items, IsEmpty());
}

TEST(Discover, UnusableSourcesAreOffline) {
  TempDir dir;
  const std::filesystem::path file = dir.write("file", "x");
  const std::filesystem::path missing = dir.path() / "missing";
  dir.mkdir("real");
  const std::filesystem::path link = dir.path() / "link";
  std::filesystem::create_directory_symlink(dir.path() / "real", link);
  const std::filesystem::path good = dir.mkdir("good");

  // One source for each way of being unusable, plus a good one to show that the others do not stop
  // the walk.
  const Discovery d = run({custom_source(file), root_source(missing), custom_source(link),
                           custom_source("relative/path"), custom_source(good)});
  // The missing root comes first because roots are walked before custom sources; the custom ones
  // follow in the order of the settings.
  const std::vector<std::string> offline = {paths::compare_key(missing), paths::compare_key(file),
                                            paths::compare_key(link), "relative/path"};
  EXPECT_EQ(d.offline_sources, offline);
  // An offline source is also an incomplete one, so a caller that looks only at the incomplete
  // list still learns of it.
  EXPECT_EQ(d.incomplete_sources, offline);
  EXPECT_THAT(d.complete_sources, ElementsAre(paths::compare_key(good)));
  ASSERT_EQ(d.issues.size(), 4u);
  // Only the start is compared, as the system's own error text may follow the path.
  EXPECT_TRUE(d.issues[0].starts_with("路径不可访问：" + missing.string())) << d.issues[0];
  EXPECT_EQ(d.issues[1], "不是目录：" + file.string());
  EXPECT_EQ(d.issues[2], "默认不跟随符号链接或重解析点：" + link.string());
  EXPECT_EQ(d.issues[3], "请选择绝对路径：relative/path");
  EXPECT_EQ(d.items.size(), 1u);
}

TEST(Discover, ItemRootFollowsTheAssociatedRoot) {
  TempDir dir;
  const std::filesystem::path mc = dir.mkdir("mc");
  const std::filesystem::path a = dir.mkdir("a");
  const std::filesystem::path b = dir.mkdir("b");
  const std::filesystem::path c = dir.mkdir("c");
  const std::filesystem::path gone = dir.path() / "gone";
  // Three ways to get an item's root: an associated root that exists, one that is gone, and none
  // at all.
  const Discovery d = run({custom_source(a, mc), custom_source(b, gone), custom_source(c.string() + "/.")});
  EXPECT_EQ(find_item(d, ItemKind::Instance, a)->root, mc);
  // The associated root is taken as configured, without checking that it exists; a missing one
  // gives no issue either.
  EXPECT_EQ(find_item(d, ItemKind::Instance, b)->root, gone);
  // Without one, the canonical path of the source; the source key stays as configured.
  const records::Item* canonical = find_item(d, ItemKind::Instance, c);
  ASSERT_NE(canonical, nullptr);
  // The path is cleaned for the root but not for the source key, which keeps its "/." so that the
  // item can still be matched to the source as the settings spell it.
  EXPECT_EQ(canonical->root, c);
  EXPECT_EQ(canonical->source, c.string() + "/.");
  EXPECT_THAT(d.issues, IsEmpty());
}

TEST(Discover, CustomSourceThatIsAnIsolatedVersionFolderIsTakenOnce) {
  TempDir dir;
  const std::filesystem::path iso = dir.mkdir("mc/versions/iso");
  dir.mkdir("mc/versions/iso/resourcepacks/pack");
  const Discovery d = run({custom_source(iso), root_source(dir.path() / "mc")});
  const auto instances = items_of(d, ItemKind::Instance);
  // One instance for the root and one for the isolated folder. The root is walked first, so the
  // folder is described as isolated and not as added by hand, and its pack is found once.
  ASSERT_EQ(instances.size(), 2u);
  EXPECT_EQ(find_item(d, ItemKind::Instance, iso)->ownership, "独立目录 · iso");
  EXPECT_EQ(items_of(d, ItemKind::ResourcePack).size(), 1u);
  EXPECT_EQ(d.complete_sources.size(), 2u);
}

TEST(Discover, LinksInsideTheWalk) {
  TempDir dir;
  const std::filesystem::path mc = dir.mkdir("mc");
  dir.mkdir("elsewhere/v");
  dir.mkdir("mc/versions");
  // Two links in different roles: one stands for a version folder among others, the other for the
  // whole saves folder. Neither is followed, and each gives its own kind of message.
  std::filesystem::create_directory_symlink(dir.path() / "elsewhere" / "v", mc / "versions" / "linked");
  dir.mkdir("mc/versions/real");
  std::filesystem::create_directory_symlink(dir.path() / "elsewhere", mc / "saves");
  const Discovery d = run({root_source(mc)});
  EXPECT_THAT(names_of(items_of(d, ItemKind::Version)), ElementsAre("real"));
  EXPECT_THAT(items_of(d, ItemKind::World), IsEmpty());
  EXPECT_THAT(d.issues, ElementsAre("跳过链接 / 重解析点：" + (mc / "versions" / "linked").string(),
                                    "默认不跟随符号链接或重解析点：" + (mc / "saves").string()));
  // The skipped links leave the source incomplete, since there may be content behind them. It is
  // not offline, as the root folder itself could be read.
  EXPECT_THAT(d.incomplete_sources, ElementsAre(paths::compare_key(mc)));
  EXPECT_THAT(d.complete_sources, IsEmpty());
  EXPECT_THAT(d.offline_sources, IsEmpty());
}

TEST(Discover, RealWorldSaveFolderAsCustomSource) {
  LARKSPAN_REQUIRE_TESTDATA("PrismLauncher/tests/testdata/WorldSaveParse/minecraft_save_4", save);
  const Discovery d = run({custom_source(save)});
  EXPECT_THAT(names_of(items_of(d, ItemKind::Instance)), ElementsAre("minecraft_save_4"));
  const auto worlds = items_of(d, ItemKind::World);
  ASSERT_EQ(worlds.size(), 1u);
  EXPECT_EQ(worlds[0]->name, "world_4");
  // The id is the kind and the compare key of the world's own path, so it can be computed from a
  // path without a lookup.
  EXPECT_EQ(worlds[0]->id, "world:" + paths::compare_key(worlds[0]->path));
  EXPECT_EQ(worlds[0]->game_dir, std::filesystem::canonical(save));
  EXPECT_THAT(d.issues, IsEmpty());
}

TEST(Discover, RealVersionJsonInAVersionFolder) {
  LARKSPAN_REQUIRE_TESTDATA("PrismLauncher/tests/testdata/MojangVersionFormat/1.9.json", json);
  TempDir dir;
  // The copy is named after its folder, so it is chosen by the rule that a version's own JSON
  // wins.
  std::filesystem::copy_file(json, dir.mkdir("versions/1.9") / "1.9.json");
  const Discovery d = run({root_source(dir.path())});
  const auto versions = items_of(d, ItemKind::Version);
  ASSERT_EQ(versions.size(), 1u);
  EXPECT_EQ(versions[0]->version_id, "1.9");
  EXPECT_FALSE(versions[0]->loader);
}

}  // namespace
}  // namespace larkspan::scanner

namespace larkspan::scanner {
namespace {

// FIFOs where discovery reads or lists: nothing waits for a writer, none becomes an item.
TEST(Discover, FifosNeverBlock) {
  // Opening a FIFO for reading normally waits until someone opens it for writing, and nobody does
  // here. A walk that opened one that way would show up as a test that hangs, not as a failed
  // comparison.
  TempDir dir;
  const std::filesystem::path v = dir.mkdir("versions/1.20.1");
  // It is the only JSON name in the folder, so the version rule picks it and the walk really does
  // try to read it.
  ASSERT_EQ(::mkfifo((v / "only.json").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((dir.path() / "launcher_profiles.json").c_str(), 0600), 0);
  dir.mkdir("saves/World/datapacks");
  // The name fits a data pack archive, so only the check of the file type keeps it out of the
  // items.
  ASSERT_EQ(::mkfifo((dir.path() / "saves/World/datapacks/pipe.zip").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((dir.path() / "saves/pipe").c_str(), 0600), 0);

  const Discovery d = run({root_source(dir.path())});
  const records::Item* version = find_item(d, ItemKind::Version, v);
  ASSERT_NE(version, nullptr);
  EXPECT_FALSE(version->version_id);
  // The definition that could not be read is mentioned in the version's status, not among the
  // issues, where only the profiles file appears.
  EXPECT_TRUE(version->metadata_status.starts_with("未识别版本定义：")) << version->metadata_status;
  EXPECT_THAT(d.issues, ElementsAre("官方配置读取失败：不是普通文件或目录"));
  EXPECT_THAT(names_of(items_of(d, ItemKind::World)), ElementsAre("World"));
  EXPECT_THAT(items_of(d, ItemKind::DataPack), IsEmpty());
  EXPECT_THAT(d.complete_sources, ElementsAre(paths::compare_key(dir.path())));
}

}  // namespace
}  // namespace larkspan::scanner

namespace larkspan::scanner {
namespace {

TEST(Discover, DeniedFolders) {
  TempDir dir;
  const std::filesystem::path denied_source = dir.mkdir("denied-source");
  const std::filesystem::path mc = dir.mkdir("mc");
  const std::filesystem::path v = dir.mkdir("mc/versions/locked");
  const std::filesystem::path pack = dir.write("mc/saves/W/datapacks/locked.zip", "x");
  // The permissions are taken away last, when the tree is complete, since nothing could be created
  // in these folders afterwards without special rights.
  std::filesystem::permissions(denied_source, std::filesystem::perms::none);
  std::filesystem::permissions(v, std::filesystem::perms::none);
  std::filesystem::permissions(pack, std::filesystem::perms::none);

  Discovery d;
  // The walk runs as an ordinary user because root ignores permission bits and would be denied
  // nothing. The result is filled in by reference and checked outside.
  ASSERT_TRUE(larkspan::testing::run_as_plain_user([&] { d = run({root_source(mc), custom_source(denied_source)}); }));
  EXPECT_THAT(d.offline_sources, ElementsAre(paths::compare_key(denied_source)));
  EXPECT_TRUE(test::contains(d.issues, "无权读取目录：" + paths::display_text(denied_source)));
  // The locked version folder is still a version item; its source is incomplete, and so it is for
  // the data pack archive whose access was denied.
  EXPECT_NE(find_item(d, ItemKind::Version, v), nullptr);
  // Each denied place adds its own entry, so the same source can appear more than once in this
  // list.
  EXPECT_EQ(std::count(d.incomplete_sources.begin(), d.incomplete_sources.end(), paths::compare_key(mc)), 2);
  EXPECT_THAT(d.complete_sources, IsEmpty());
}

// A source in a folder that can be passed through but not listed is as reachable as any other.
TEST(Discover, SourceInsideAFolderThatCanOnlyBePassedThrough) {
  TempDir dir;
  const std::filesystem::path pass = dir.mkdir("pass");
  const std::filesystem::path mc = dir.mkdir("pass/mc");
  const std::filesystem::path game = dir.mkdir("pass/game");
  dir.write("pass/mc/mods/a.jar", "x");
  dir.write("pass/game/mods/b.jar", "x");
  // Mode 0100 leaves the owner only the right to pass through: "pass/mc" can be opened by its full
  // path while listing "pass" fails. A check that looked for the source by listing its parent
  // would call it offline.
  ASSERT_EQ(::chmod(pass.c_str(), 0100), 0);
  Discovery d;
  ASSERT_TRUE(larkspan::testing::run_as_plain_user([&] { d = run({root_source(mc), custom_source(game)}); }));
  // The parent that cannot be listed must not even leave an issue, as nothing needed from it was
  // out of reach.
  EXPECT_THAT(d.issues, IsEmpty());
  EXPECT_THAT(d.offline_sources, IsEmpty());
  EXPECT_THAT(d.complete_sources, ElementsAre(paths::compare_key(mc), paths::compare_key(game)));
  EXPECT_THAT(names_of(items_of(d, ItemKind::Mod)), ElementsAre("a.jar", "b.jar"));
}

}  // namespace
}  // namespace larkspan::scanner
