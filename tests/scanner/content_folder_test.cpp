/*
 * Exercises scan_content_folder, which lists one content folder of a game directory and appends to
 * a Discovery: accepted entries to items, messages to issues, and the source's name to
 * incomplete_sources when the folder could not be fully examined. The tests lay out files in a
 * temporary folder, scan it and compare these lists. Much of the detail lies in which problems
 * only add an issue and which also mark the source incomplete. Expected lists are in name order,
 * so the tests depend on the scan's output being sorted.
 */
#include "scanner/content_folder.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "paths/paths.hpp"
#include "scanner/make_item.hpp"
#include "scanner_fixture.hpp"
#include "support/plain_user.hpp"
#include "support/temp_dir.hpp"
#include "support/testdata.hpp"
#include "support/zip_writer.hpp"

namespace larkspan::scanner {
namespace {

using larkspan::testing::TempDir;
using records::ItemKind;
using test::names_of;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Lives at namespace scope so that the default argument of scan can bind a reference to it.
const CancelCheck kNever = [] { return false; };

// The root, source and owner are fixed labels that the tests look for again in the results; "src"
// is the one that turns up in incomplete_sources. No test creates /root, so the scan must not need
// it to exist.
Discovery scan(const std::filesystem::path& game_dir, std::string_view folder, ItemKind kind,
               const CancelCheck& cancelled = kNever) {
  Discovery d;
  scan_content_folder(game_dir / folder, kind, game_dir, "/root", "src", "owner", d, cancelled);
  return d;
}

// Keeps the order of d.items, so comparing the names also checks the order in which the scan
// reports them.
std::vector<std::string> item_names(const Discovery& d) {
  std::vector<std::string> names;
  for (const records::Item& item : d.items) names.push_back(item.name);
  return names;
}

TEST(ScanContentFolder, AcceptanceByKind) {
  struct Case {
    ItemKind kind;
    const char* folder;
    std::vector<std::string> expected;
  };
  // Each folder gets the same entries, so differences in the results come from the kind alone.
  // Extensions match whatever their case, as Example.JAR and pack.ZIP show, and a trailing
  // .DISABLED still counts as a mod. A bare ".jar" and names starting with ".larkspan-" are left
  // out without an issue.
  TempDir dir;
  for (const char* folder : {"mods", "resourcepacks", "shaderpacks"}) {
    const std::filesystem::path base = dir.path() / folder;
    for (const char* file : {"Example.JAR", "old.jar.DISABLED", "notes.txt", ".jar", "pack.ZIP", "pack.rar",
                             ".larkspan-partial.jar", ".larkspan-x.zip", "noext"}) {
      dir.write(std::filesystem::path(folder) / file, "x");
    }
    dir.mkdir(std::filesystem::path(folder) / "subfolder");
    // Ordinary folders are accepted for these kinds, so only the name prefix can keep this one
    // out.
    dir.mkdir(std::filesystem::path(folder) / ".larkspan-tmp");
    // The name would pass as a mod, so only the file type can exclude the pipe.
    ASSERT_EQ(::mkfifo((base / "pipe.jar").c_str(), 0600), 0);
  }
  const Case cases[] = {
      {ItemKind::Mod, "mods", {"Example.JAR", "old.jar.DISABLED", "subfolder"}},
      {ItemKind::ResourcePack, "resourcepacks", {"pack.ZIP", "subfolder"}},
      {ItemKind::ShaderPack, "shaderpacks", {"pack.ZIP", "subfolder"}},
  };
  for (const Case& c : cases) {
    const Discovery d = scan(dir.path(), c.folder, c.kind);
    EXPECT_EQ(item_names(d), c.expected) << c.folder;
    EXPECT_THAT(d.issues, IsEmpty()) << c.folder;
    EXPECT_THAT(d.incomplete_sources, IsEmpty()) << c.folder;
    for (const records::Item& item : d.items) {
      EXPECT_EQ(item.kind, c.kind);
      EXPECT_EQ(item.game_dir, dir.path());
      EXPECT_EQ(item.ownership, "owner");
      EXPECT_EQ(item.source, "src");
      EXPECT_EQ(item.root, std::filesystem::path("/root"));
    }
  }
}

TEST(ScanContentFolder, LinkInModsIsSkippedWithAnIssue) {
  TempDir dir;
  const std::filesystem::path real = dir.write("elsewhere/real.jar", "x");
  dir.mkdir("mods");
  std::filesystem::create_symlink(real, dir.path() / "mods" / "linked.jar");
  std::filesystem::create_directory_symlink(dir.path() / "elsewhere", dir.path() / "mods" / "junction");
  const Discovery d = scan(dir.path(), "mods", ItemKind::Mod);
  EXPECT_THAT(d.items, IsEmpty());
  // The junction comes first although it was created second, because issues follow name order.
  // Skipping a link leaves the source complete, unlike a content folder that is itself a link.
  EXPECT_THAT(d.issues, ElementsAre("跳过链接 / 重解析点：" + paths::display_text(dir.path() / "mods" / "junction"),
                                    "跳过链接 / 重解析点：" + paths::display_text(dir.path() / "mods" / "linked.jar")));
  EXPECT_THAT(d.incomplete_sources, IsEmpty());
}

TEST(ScanContentFolder, FolderItselfMissingLinkedOrNotAFolder) {
  TempDir dir;
  // Missing: normal, nothing at all.
  Discovery missing = scan(dir.path(), "mods", ItemKind::Mod);
  EXPECT_THAT(missing.issues, IsEmpty());
  EXPECT_THAT(missing.incomplete_sources, IsEmpty());

  // A link: the guard's message, source incomplete.
  dir.mkdir("real-mods");
  dir.write("real-mods/a.jar", "x");
  // Must come after the first scan, which needs mods to be absent. The target holds a.jar, so an
  // empty item list shows that the link was not followed.
  std::filesystem::create_directory_symlink(dir.path() / "real-mods", dir.path() / "mods");
  Discovery linked = scan(dir.path(), "mods", ItemKind::Mod);
  EXPECT_THAT(linked.items, IsEmpty());
  EXPECT_THAT(linked.issues, ElementsAre("默认不跟随符号链接或重解析点：" + (dir.path() / "mods").string()));
  EXPECT_THAT(linked.incomplete_sources, ElementsAre("src"));

  // A file where the folder should be: it cannot be listed.
  dir.write("resourcepacks", "x");
  Discovery file = scan(dir.path(), "resourcepacks", ItemKind::ResourcePack);
  EXPECT_THAT(file.issues, ElementsAre("内容目录不可访问：" + paths::display_text(dir.path() / "resourcepacks")));
  EXPECT_THAT(file.incomplete_sources, ElementsAre("src"));
}

TEST(ScanContentFolder, DataPacks) {
  TempDir dir;
  const std::filesystem::path dp = dir.mkdir("datapacks");
  // Neither this folder nor assets-only.zip has both pack.mcmeta and data, so they are passed over
  // quietly. An issue is expected only where the structure could not be checked at all.
  dir.write("datapacks/plain/readme.txt", "no structure");
  dir.write("datapacks/good/pack.mcmeta", R"({"pack":{"pack_format":15,"description":"d"}})");
  dir.mkdir("datapacks/good/data");
  // The archive has no separate entry for the data folder; a file beneath data/ is enough.
  dir.write("datapacks/good.zip",
            larkspan::testing::ZipWriter().add("pack.mcmeta", R"({"pack":{}})").add("data/x.json", "{}").build());
  dir.write("datapacks/assets-only.zip", larkspan::testing::ZipWriter().add("pack.mcmeta", "{}").build());
  dir.write("datapacks/damaged.zip", "this is not an archive");
  dir.write("datapacks/notes.txt", "x");
  // A folder whose check fails: its data folder is a link.
  dir.write("datapacks/linked/pack.mcmeta", "{}");
  dir.mkdir("elsewhere");
  std::filesystem::create_directory_symlink(dir.path() / "elsewhere", dp / "linked" / "data");

  const Discovery d = scan(dir.path(), "datapacks", ItemKind::DataPack);
  EXPECT_THAT(item_names(d), ElementsAre("good", "good.zip"));
  ASSERT_EQ(d.issues.size(), 2u);
  // Only the start is compared, because the text after the colon is the reason reported by the
  // failed check.
  EXPECT_TRUE(d.issues[0].starts_with("数据包结构无法验证 " + paths::display_text(dp / "damaged.zip") + "："))
      << d.issues[0];
  EXPECT_TRUE(d.issues[1].starts_with("数据包结构无法验证 " + paths::display_text(dp / "linked") + "：")) << d.issues[1];
  EXPECT_NE(d.issues[1].find("默认不跟随符号链接或重解析点"), std::string::npos) << d.issues[1];
  // Only the folder marks the source incomplete; the damaged archive does not.
  EXPECT_THAT(d.incomplete_sources, ElementsAre("src"));
}

// In the test above two entries fail, and the result alone cannot show which one marked the
// source. With the archive on its own, an empty list proves that it does not.
TEST(ScanContentFolder, DataPacksDamagedArchiveAloneKeepsSourceComplete) {
  TempDir dir;
  dir.write("datapacks/damaged.zip", "PK\x05\x06 truncated");
  const Discovery d = scan(dir.path(), "datapacks", ItemKind::DataPack);
  EXPECT_THAT(d.items, IsEmpty());
  EXPECT_EQ(d.issues.size(), 1u);
  EXPECT_THAT(d.incomplete_sources, IsEmpty());
}

TEST(ScanContentFolder, DataPacksFromRealSamples) {
  LARKSPAN_REQUIRE_TESTDATA("PrismLauncher/tests/testdata/DataPackParse", samples);
  TempDir dir;
  // Copying a directory onto an existing one merges its contents, so the samples land directly in
  // datapacks and not one level deeper.
  std::filesystem::copy(samples, dir.mkdir("datapacks"), std::filesystem::copy_options::recursive);
  const Discovery d = scan(dir.path(), "datapacks", ItemKind::DataPack);
  EXPECT_THAT(item_names(d), ElementsAre("another_test_folder", "test_data_pack_boogaloo.zip", "test_folder"));
  EXPECT_THAT(d.issues, IsEmpty());
}

TEST(ScanContentFolder, TakesVersionFieldsOfTheGameDirectorysVersion) {
  TempDir dir;
  dir.write("mods/a.jar", "x");
  Discovery d;
  // Two decoys stand ahead of the matching item: one has another game directory, the other is
  // given none. Taking the first Version in the list would yield "wrong".
  records::Item other = make_item(ItemKind::Version, "/elsewhere", "/root", "src");
  other.game_dir = std::filesystem::path("/elsewhere");
  other.version_id = "wrong";
  records::Item unlinked = make_item(ItemKind::Version, "/v", "/root", "src");
  unlinked.version_id = "no game dir";
  records::Item version = make_item(ItemKind::Version, dir.path(), "/root", "src");
  version.game_dir = dir.path();
  version.version_id = "1.20.1-fabric";
  version.game_version = "1.20.1";
  version.loader = "Fabric";
  d.items = {other, unlinked, version};
  scan_content_folder(dir.path() / "mods", ItemKind::Mod, dir.path(), "/root", "src", "owner", d, kNever);
  ASSERT_EQ(d.items.size(), 4u);
  // Index 3 is the new mod, appended after the three items already present. It takes version_id
  // and loader from the match, but game_version stays empty even though the match has 1.20.1.
  EXPECT_EQ(d.items[3].version_id, "1.20.1-fabric");
  EXPECT_EQ(d.items[3].loader, "Fabric");
  EXPECT_FALSE(d.items[3].game_version);
}

TEST(ScanContentFolder, StopsWhenCancelled) {
  TempDir dir;
  for (const char* name : {"a.jar", "b.jar", "c.jar"}) dir.write(std::filesystem::path("mods") / name, "x");
  int calls = 0;
  // The first two calls return false and the third true. Getting exactly a.jar and b.jar means one
  // check before each entry, with the items found so far kept. An additional check before the
  // listing would leave only a.jar.
  const Discovery d = scan(dir.path(), "mods", ItemKind::Mod, [&] { return ++calls > 2; });
  EXPECT_THAT(item_names(d), ElementsAre("a.jar", "b.jar"));

  // An atomic flag is accepted in place of a callable. It is already set, so the scan must stop
  // before it adds anything.
  std::atomic<bool> cancel{true};
  Discovery none;
  scan_content_folder(dir.path() / "mods", ItemKind::Mod, dir.path(), "/root", "src", "owner", none, cancel);
  EXPECT_THAT(none.items, IsEmpty());
}

TEST(ScanContentFolder, PermissionDeniedFolderMarksSourceIncomplete) {
  TempDir dir;
  const std::filesystem::path mods = dir.mkdir("mods");
  dir.write("mods/a.jar", "x");
  // Comes after the write, since a plain user could no longer create a.jar in the folder.
  std::filesystem::permissions(mods, std::filesystem::perms::none);
  Discovery d;
  // Root ignores permission bits and would list the folder anyway, so the scan runs as a plain
  // user. The lambda stores its result in d by reference, which the checks below then read.
  ASSERT_TRUE(larkspan::testing::run_as_plain_user([&] { d = scan(dir.path(), "mods", ItemKind::Mod); }));
  EXPECT_THAT(d.items, IsEmpty());
  EXPECT_THAT(d.issues, ElementsAre("内容目录不可访问：" + paths::display_text(mods)));
  EXPECT_THAT(d.incomplete_sources, ElementsAre("src"));
}

}  // namespace
}  // namespace larkspan::scanner
