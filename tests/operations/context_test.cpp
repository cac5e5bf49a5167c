/*
 * Checks the path rules that guard file operations: which locations a context collects, which
 * paths must not be touched, where an item of a given kind has to lie, and where a copy or backup
 * may go. Most tests build a GameLayout on disk, load a context from its settings and hand paths
 * to the check functions. Results are compared as text through error_text, with "<ok>" for a pass,
 * so a refusal for the wrong reason fails as well.
 */
#include "operations/context.hpp"

#include <gtest/gtest.h>

#include "ops_fixture.hpp"
#include "paths/paths.hpp"
#include "support/error_texts.hpp"

namespace larkspan::operations {
namespace {

using records::ItemKind;
using testing::GameLayout;

using testing::error_text;

TEST(LoadContext, CollectsRootsGameDirsAndProtectedLocations) {
  GameLayout g;
  records::LauncherInstallation launcher;
  launcher.executable = g.temp.path() / "launcher.exe";
  g.settings.launchers.push_back(launcher);
  records::Item instance = g.item(ItemKind::Instance, g.root / "versions" / "inst", g.root / "versions" / "inst");
  auto c = load_context(g.settings, {instance}, g.data, g.temp.path() / "home");
  ASSERT_TRUE(c.ok());
  ASSERT_EQ(c->roots.size(), 2u);  // the root, then the custom directory's associated root
  // The plain root gives no entry of its own: the first entry comes from the custom source, the
  // second from the game_dir of the instance passed in.
  ASSERT_EQ(c->game_dirs.size(), 2u);
  EXPECT_EQ(c->game_dirs[0].stored, g.game);
  EXPECT_EQ(c->game_dirs[1].stored, g.root / "versions" / "inst");
  ASSERT_EQ(c->protected_paths.size(), 3u);
  EXPECT_EQ(c->protected_paths[1].stored, g.temp.path() / "home");
  EXPECT_EQ(c->journal_dir, g.data / "operations");
}

TEST(CheckNotProtected, RefusesRootsContainersAndProtectedLocations) {
  GameLayout g;
  g.temp.mkdir("custom/saves/World");
  auto c = g.context();
  EXPECT_EQ(error_text(check_not_protected(c, "/", false)), "禁止操作磁盘根目录：/");
  EXPECT_EQ(error_text(check_not_protected(c, g.data, false)), "禁止操作受保护路径：" + g.data.string());
  // The temp folder is refused because the protected data directory lies below it; the message
  // names the path that was asked about.
  EXPECT_EQ(error_text(check_not_protected(c, g.temp.path(), false)), "禁止操作受保护路径：" + g.temp.path().string());
  EXPECT_EQ(error_text(check_not_protected(c, g.root, false)), "禁止操作 Minecraft 根目录或 versions 容器");
  EXPECT_EQ(error_text(check_not_protected(c, g.root / "versions", false)),
            "禁止操作 Minecraft 根目录或 versions 容器");
  EXPECT_EQ(error_text(check_not_protected(c, g.game, false)), "禁止操作整个共享或自定义游戏目录");
  EXPECT_EQ(error_text(check_not_protected(c, g.game / "saves", false)), "禁止操作内容容器目录");
  // Only the container is off limits, so a single world directly inside it passes.
  EXPECT_EQ(error_text(check_not_protected(c, g.game / "saves" / "World", false)), "<ok>");
  // With the instance allowance the game directory itself passes, a folder above it does not.
  EXPECT_EQ(error_text(check_not_protected(c, g.game, true)), "<ok>");
  // The allowance lifts the container rule too: the same path was refused above with false.
  EXPECT_EQ(error_text(check_not_protected(c, g.game / "saves", true)), "<ok>");
}

TEST(CheckNotProtected, ComparesCanonicalFormsOfContextEntries) {
  GameLayout g;
  // The home folder is known only through a link; the real folder must still be protected.
  const auto real_home = g.temp.mkdir("realhome");
  std::filesystem::create_symlink(real_home, g.temp.path() / "homelink");
  auto c = load_context(g.settings, {}, g.data, g.temp.path() / "homelink");
  ASSERT_TRUE(c.ok());
  // The context was loaded with the path of the link and the query uses the real folder, so
  // comparing the two as plain text would find no match.
  EXPECT_EQ(error_text(check_not_protected(*c, real_home, false)), "禁止操作受保护路径：" + real_home.string());
}

TEST(CheckItemLocation, WantsTheContentFolderOfTheKind) {
  GameLayout g;
  g.temp.mkdir("custom/saves/World/datapacks");
  g.temp.write("custom/saves/World/datapacks/dp.zip", "x");
  // This folder really exists, so the refusal below is about its place and not about a missing
  // path.
  g.temp.mkdir("custom/config/World");
  g.temp.write("custom/mods/m.jar", "x");
  auto c = g.context();
  EXPECT_EQ(error_text(check_item_location(c, g.item(ItemKind::World, g.game / "saves" / "World"))), "<ok>");
  EXPECT_EQ(error_text(check_item_location(c, g.item(ItemKind::World, g.game / "config" / "World"))),
            "条目物理路径与所属内容目录不一致，请刷新");
  EXPECT_EQ(error_text(check_item_location(c, g.item(ItemKind::Mod, g.game / "mods" / "m.jar"))), "<ok>");
  EXPECT_EQ(error_text(check_item_location(c, g.item(ItemKind::DataPack, g.game / "saves/World/datapacks/dp.zip"))),
            "<ok>");
  // The folder saves/x was never created. The expected text is whatever guard_no_links answers for
  // it, so this check does not depend on the wording of that error.
  EXPECT_EQ(error_text(check_item_location(c, g.item(ItemKind::DataPack, g.root / "saves/x/datapacks/dp.zip"))),
            error_text(paths::guard_no_links(g.root / "saves/x")));
  records::Item offline = g.item(ItemKind::Mod, g.game / "mods" / "m.jar");
  // The path is one that passed above, so only the flag can cause the refusal.
  offline.available = false;
  EXPECT_EQ(error_text(check_item_location(c, offline)), "离线条目不能执行文件操作");
  records::Item no_dir = g.item(ItemKind::Mod, g.game / "mods" / "m.jar");
  no_dir.game_dir.reset();
  EXPECT_EQ(error_text(check_item_location(c, no_dir)), "条目没有可靠的实际游戏目录");
  // The backup folder exists but is not a registered game directory, which is enough to refuse the
  // item.
  EXPECT_EQ(error_text(check_item_location(c, g.item(ItemKind::Mod, g.game / "mods" / "m.jar", g.outside))),
            "所属游戏目录已移除，请刷新");
}

TEST(CheckTargetParent, MatchesKindsAndKeepsBackupsOutside) {
  GameLayout g;
  g.temp.mkdir("custom/saves/World/datapacks");
  auto c = g.context();
  const std::string wrong =
      "目标应为已添加游戏目录内对应的 saves/resourcepacks/mods/shaderpacks，数据包目标应为某存档的 datapacks";
  EXPECT_EQ(error_text(check_target_parent(c, ItemKind::Mod, g.game / "mods", false)), "<ok>");
  EXPECT_EQ(error_text(check_target_parent(c, ItemKind::World, g.game / "mods", false)), wrong);
  EXPECT_EQ(error_text(check_target_parent(c, ItemKind::DataPack, g.game / "saves/World/datapacks", false)), "<ok>");
  // An instance has no content folder it could go into, so even a registered game directory is
  // refused, with the same text as a wrong folder.
  EXPECT_EQ(error_text(check_target_parent(c, ItemKind::Instance, g.game, false)), wrong);
  // The last argument selects the backup rule, which turns the requirement round: the target must
  // lie outside the registered game directories.
  EXPECT_EQ(error_text(check_target_parent(c, ItemKind::World, g.outside, true)), "<ok>");
  EXPECT_EQ(error_text(check_target_parent(c, ItemKind::World, g.game / "saves", true)),
            "备份必须保存在已添加游戏目录之外");
  // The data directory cannot be operated on itself, yet it may receive backups.
  EXPECT_EQ(error_text(check_target_parent(c, ItemKind::World, g.data, true)), "<ok>");
  EXPECT_EQ(error_text(check_target_parent(c, ItemKind::World, g.outside / "none", true)),
            error_text(paths::guard_no_links(g.outside / "none")));
  // The folder accepted as a backup target above is now the home folder, and that alone makes it a
  // protected target.
  auto with_home = load_context(g.settings, {}, g.data, g.outside);
  EXPECT_EQ(error_text(check_target_parent(*with_home, ItemKind::World, g.outside, true)), "目标目录受保护");
}

TEST(ContainsPath, ComparesWholeComponents) {
  EXPECT_TRUE(contains_path("/games/saves", "/games/saves/World"));
  EXPECT_TRUE(contains_path("/games/saves", "/games/saves"));
  // "/games/sav" is a prefix of the text "/games/saves" but not a whole component, so a plain
  // string comparison would give the wrong answer here.
  EXPECT_FALSE(contains_path("/games/sav", "/games/saves"));
  EXPECT_FALSE(contains_path("/games/saves/World", "/games/saves"));
}

}  // namespace
}  // namespace larkspan::operations
