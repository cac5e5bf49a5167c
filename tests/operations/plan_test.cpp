/*
 * Covers the way from selected items to a finished plan, and the preview that reports it, without
 * running a plan. Building is tested for its entry checks, target names, rename rules, version
 * scopes and nested selections; after that come the size limits, the description shown to the user
 * and the events a preview sends. The build helper loads a new context on each call, so a change
 * to the layout's files or settings takes effect at the next build. Refusals are mostly compared
 * by exact message, which also fixes which check answers first.
 */
#include "operations/plan_builder.hpp"

#include <gtest/gtest.h>

#include "i18n/i18n.hpp"
#include "operations/plan_basics.hpp"
#include "ops_fixture.hpp"

namespace larkspan::operations {
namespace {

using records::Action;
using records::ItemKind;
using testing::GameLayout;
namespace fs = std::filesystem;

// Success gives an empty text, so a plan that was accepted by mistake shows up as a mismatch with
// the expected message.
std::string error_of(const Result<records::Plan>& r) { return r.ok() ? "" : r.error().message(); }

// GoogleTest creates a new fixture object for each test, so neither the files on disk nor a cancel
// flag set to true carries over to the next one.
struct PlanTest : ::testing::Test {
  GameLayout g;
  std::atomic<bool> cancel{false};
  // The instances are used only to load the context, where they register further game directories;
  // the items are what the plan is about.
  Result<records::Plan> build(const std::vector<records::Item>& items, Action action,
                              std::optional<fs::path> target = std::nullopt, std::string name = "",
                              ConflictPolicy policy = ConflictPolicy::Stop, VersionScope scope = VersionScope::JsonAndJar,
                              const std::vector<records::Item>& instances = {}) {
    return build_plan(g.context(instances), items, action, target, name, policy, scope, cancel);
  }
};

TEST_F(PlanTest, EntryChecksComeBeforeAnythingIsRead) {
  EXPECT_EQ(error_of(build({}, Action::Copy)), "请选择 1–256 个条目");
  // One more than the limit of 256. The file does not exist, so getting the count message shows
  // that the count is checked before the disk is read.
  std::vector<records::Item> many(257, g.item(ItemKind::Mod, g.game / "mods" / "none.jar"));
  EXPECT_EQ(error_of(build(many, Action::Copy)), "请选择 1–256 个条目");
  // The same item twice would also break the rule against duplicate paths; the rename rule answers
  // first.
  EXPECT_EQ(error_of(build({many[0], many[0]}, Action::Rename)), "重命名请一次选择一个条目");
  // The missing file is still not reported: a cancel set beforehand ends the build earlier.
  cancel = true;
  EXPECT_EQ(error_of(build({many[0]}, Action::Copy)), std::string(kCancelledText));
}

TEST_F(PlanTest, CopyAndBackupTargetsAndNumbering) {
  g.temp.write("custom/saves/World/level.dat", "lvl");
  // A save of the same name in the target folder, which provokes the clash below.
  g.temp.mkdir("mc/saves/World");
  records::Item world = g.item(ItemKind::World, g.game / "saves" / "World");
  // The root source alone does not make mc/saves an accepted target; this instance registers mc as
  // a game directory.
  const std::vector<records::Item> root_instance{g.item(ItemKind::Instance, g.root, g.root)};
  auto stop = build({world}, Action::Copy, g.root / "saves", "", ConflictPolicy::Stop, VersionScope::JsonAndJar,
                    root_instance);
  EXPECT_EQ(error_of(stop),
            "目标重名，未覆盖：" + (g.root / "saves" / "World").string() + "；可选择自动加序号后重新预览");
  auto copy = build({world}, Action::Copy, g.root / "saves", "", ConflictPolicy::AddNumber, VersionScope::JsonAndJar,
                    root_instance);
  ASSERT_TRUE(copy.ok()) << copy.error().chain();
  ASSERT_EQ(copy->units.size(), 1u);
  EXPECT_EQ(copy->units[0].destination, g.root / "saves" / "World (1)");
  // The entries are the world folder itself and level.dat.
  EXPECT_EQ(copy->units[0].entries.size(), 2u);
  // This is the game directory the item came from, not the one it is copied to.
  EXPECT_EQ(copy->units[0].game_dir, g.game);

  auto backup = build({world}, Action::Backup, g.outside);
  ASSERT_TRUE(backup.ok()) << backup.error().chain();
  // The backup folder's name contains the plan's own id, so the expected path can only be put
  // together after the build.
  EXPECT_EQ(backup->units[0].destination, g.outside / ("World.backup-" + backup->id));
  EXPECT_EQ(error_of(build({world}, Action::Copy)), "请选择目标父目录");
}

TEST_F(PlanTest, RenameKeepsExtensionsAndDisabledSuffix) {
  g.temp.write("custom/resourcepacks/a.zip", "x");
  g.temp.write("custom/mods/x.jar.disabled", "x");
  // A folder with a dot in its name: ".old" is not treated as an extension, so the rename to "New"
  // below is accepted.
  g.temp.mkdir("custom/resourcepacks/Pack.old");
  records::Item zip = g.item(ItemKind::ResourcePack, g.game / "resourcepacks" / "a.zip");
  records::Item mod = g.item(ItemKind::Mod, g.game / "mods" / "x.jar.disabled");
  records::Item folder = g.item(ItemKind::ResourcePack, g.game / "resourcepacks" / "Pack.old");
  auto ok = build({zip}, Action::Rename, std::nullopt, "b.zip");
  ASSERT_TRUE(ok.ok()) << ok.error().chain();
  EXPECT_EQ(ok->units[0].destination, g.game / "resourcepacks" / "b.zip");
  EXPECT_EQ(error_of(build({zip}, Action::Rename, std::nullopt, "b.jar")), "文件重命名应保留原扩展名");
  // Dropping the extension is refused in the same way as changing it.
  EXPECT_EQ(error_of(build({zip}, Action::Rename, std::nullopt, "b")), "文件重命名应保留原扩展名");
  EXPECT_TRUE(build({folder}, Action::Rename, std::nullopt, "New").ok());
  EXPECT_TRUE(build({mod}, Action::Rename, std::nullopt, "y.jar.disabled").ok());
  // The last extension, .disabled, is kept here, but the .jar before it is lost; this case has its
  // own message.
  EXPECT_EQ(error_of(build({mod}, Action::Rename, std::nullopt, "y.disabled")),
            "已禁用模组重命名应保留 .jar.disabled 后缀");
  // In upper case the name gets the general extension message and not the one about the suffix:
  // the suffix check ignores case, while the comparison with the old extension does not.
  EXPECT_EQ(error_of(build({mod}, Action::Rename, std::nullopt, "Y.JAR.DISABLED")), "文件重命名应保留原扩展名");
  // Renaming to the current name finds the source itself in the way and counts as a clash.
  EXPECT_EQ(error_of(build({zip}, Action::Rename, std::nullopt, "a.zip")),
            "目标重名，未覆盖：" + (g.game / "resourcepacks" / "a.zip").string() + "；可选择自动加序号后重新预览");
}

TEST_F(PlanTest, VersionsOnlyRecycleAnExplicitScope) {
  g.temp.write("mc/versions/1.20/1.20.json", "{\"id\":\"1.20\"}");
  g.temp.write("mc/versions/1.20/1.20.jar", "jar");
  // An extra file that must not end up in the plan: the default scope takes only the JSON and the
  // JAR, so two units are expected from three files.
  g.temp.write("mc/versions/1.20/options.txt", "o");
  // Passing nullopt does not leave the game directory empty: the fixture fills in the custom
  // directory. That is not the version's own folder, so the whole-instance scope is refused
  // further down until game_dir is changed.
  records::Item version = g.item(ItemKind::Version, g.root / "versions" / "1.20", std::nullopt);
  version.version_id = "1.20";
  EXPECT_EQ(error_of(build({version}, Action::Copy, g.outside)),
            "版本定义仅支持按明确范围移入回收站，其他操作请选具体存档或内容");
  auto both = build({version}, Action::Recycle);
  ASSERT_TRUE(both.ok()) << both.error().chain();
  ASSERT_EQ(both->units.size(), 2u);
  EXPECT_EQ(both->units[0].source.filename(), "1.20.json");
  EXPECT_EQ(both->units[1].source.filename(), "1.20.jar");
  // Recycled units carry no destination in the plan.
  EXPECT_FALSE(both->units[0].destination.has_value());

  // Only an upper-case JSON: the single candidate's id decides.
  fs::rename(g.root / "versions/1.20/1.20.json", g.root / "versions/1.20/1.20.JSON");
  fs::remove(g.root / "versions/1.20/1.20.jar");
  fs::create_directory(g.root / "versions/1.20/1.20.jar");
  auto fallback = build({version}, Action::Recycle);
  ASSERT_TRUE(fallback.ok()) << fallback.error().chain();
  EXPECT_EQ(fallback->units.size(), 1u);  // a JAR that is a folder is left out
  // The JSON still says 1.20, so its id no longer matches the item and no core file can be
  // confirmed.
  version.version_id = "other";
  EXPECT_EQ(error_of(build({version}, Action::Recycle)),
            "无法唯一确认版本核心 JSON；未处理其他配置文件，请选择具体内容或已确认的独立实例范围");
  version.version_id = "1.20";
  fs::remove(g.root / "versions/1.20/1.20.jar");
  // The link leads to an ordinary file in the same folder and is refused all the same. A folder
  // under the JAR's name was merely left out, while a link stops the whole plan.
  fs::create_symlink(g.root / "versions/1.20/options.txt", g.root / "versions/1.20/1.20.jar");
  EXPECT_EQ(error_of(build({version}, Action::Recycle)), "核心 JAR 是链接，拒绝处理");

  // The whole folder only when it is a confirmed isolated game directory.
  EXPECT_EQ(error_of(
                build({version}, Action::Recycle, std::nullopt, "", ConflictPolicy::Stop, VersionScope::WholeInstance)),
            "未确认独立实例目录，禁止连带处理游戏数据");
  fs::remove(g.root / "versions/1.20/1.20.jar");
  // Now the item names the version folder as its game directory, and the instance passed to the
  // build registers the same folder.
  version.game_dir = g.root / "versions" / "1.20";
  auto whole = build({version}, Action::Recycle, std::nullopt, "", ConflictPolicy::Stop, VersionScope::WholeInstance,
                     {g.item(ItemKind::Instance, *version.game_dir, *version.game_dir)});
  ASSERT_TRUE(whole.ok()) << whole.error().chain();
  EXPECT_TRUE(whole->units[0].whole_instance);
  EXPECT_NE(describe_plan(*whole, false).find("注意：包含整个独立实例目录"), std::string::npos);
}

TEST_F(PlanTest, NestedSelectionsAreRefused) {
  g.temp.write("custom/saves/World/datapacks/dp.zip", "x");
  records::Item world = g.item(ItemKind::World, g.game / "saves" / "World");
  records::Item pack = g.item(ItemKind::DataPack, g.game / "saves/World/datapacks/dp.zip");
  // The data pack lies inside the selected world, so a backup of both would cover it twice.
  EXPECT_EQ(error_of(build({world, pack}, Action::Backup, g.outside)), "所选项目包含重复或父子路径，请分别操作");
}

TEST(PlanBasics, IdsAreUniqueAndLimitsHold) {
  const std::string a = new_operation_id();
  const std::string b = new_operation_id();
  EXPECT_NE(a, b);
  // Two hyphens, so an id consists of three parts.
  EXPECT_EQ(std::count(a.begin(), a.end(), '-'), 2);

  records::Plan plan;
  plan.id = "p";
  plan.action = Action::Copy;
  records::Unit unit;
  unit.source = "/s";
  // The limit counts the entries of all units together: 50000 + 50000 = 100000 passes, and 50001
  // in the second unit makes 100001, which fails although neither unit is near the limit alone.
  unit.entries.resize(50000);
  plan.units = {unit, unit};
  EXPECT_TRUE(validate_plan(plan).ok());
  plan.units[1].entries.resize(50001);
  EXPECT_EQ(validate_plan(plan).error().message(), std::string(kTooManyEntriesText));

  // Exactly 8 MiB of compact JSON passes, one byte more fails.
  records::Plan big;
  // The id starts empty so that the size measured below covers everything else. Each "x" then adds
  // exactly one byte to the JSON, since it needs no escaping, and the padding lands on the limit
  // to the byte.
  big.id = "";
  big.action = Action::Copy;
  records::Unit one;
  one.source = "/s";
  big.units = {one};
  const std::size_t base = records::write_compact(big)->size();
  big.id = std::string(kMaxPlanJsonBytes - base, 'x');
  EXPECT_TRUE(validate_plan(big).ok());
  big.id += "x";
  EXPECT_EQ(validate_plan(big).error().message(), "操作清单超过 8 MiB，请分批处理");

  records::Plan bad;
  bad.id = "p";
  records::Unit u;
  // The byte 0xFF cannot occur in valid UTF-8. The message shows it as U+FFFD, and names the same
  // path twice because the bad name is that of the item itself.
  u.source = std::string("/s\xff");
  bad.units = {u};
  EXPECT_EQ(validate_plan(bad).error().message(),
            "所选项目 /s\uFFFD 中有名称不是有效 UTF-8 的文件或文件夹：/s\uFFFD。请先将它重命名；未做任何更改");
}

TEST(PlanBasics, DescribeShowsUnitsSizesAndNotes) {
  records::Plan plan;
  plan.id = "p";
  plan.action = Action::Recycle;
  records::Unit file;
  file.kind = ItemKind::Mod;
  file.source = "/g/mods/m.jar";
  // 1536 bytes are 1.5 × 1024, hence "1.5 KiB" in the text. The world below has only a folder
  // entry, which is not counted as a file.
  file.entries = {records::Entry{"", false, 1536, 1, std::string(64, 'a')}};
  records::Unit empty;
  empty.kind = ItemKind::World;
  empty.source = "/g/saves/W";
  empty.entries = {records::Entry{"", true, 0, std::nullopt, std::nullopt}};
  plan.units = {file, empty};
  EXPECT_EQ(describe_plan(plan, false),
            "移入回收站：2 个条目\n默认不覆盖。提交前再次核对源文件；批量操作逐项提交，可取消未提交部分。\n"
            "\n模组\n源：/g/mods/m.jar\n目标：回收站（不可用则中止）\n1 个文件 · 1.5 KiB\n"
            "\n存档\n源：/g/saves/W\n目标：回收站（不可用则中止）\n0 个文件 · 0.0 B\n")
      << "the Windows Recycle Bin is the desktop Trash on Linux";
  // The units still have no destination; only the note that belongs to the action is looked for,
  // first in Chinese and then, with true, in English.
  plan.action = Action::Move;
  EXPECT_NE(describe_plan(plan, false).find("移动在目标副本校验成功后"), std::string::npos);
  EXPECT_NE(describe_plan(plan, true).find("Move"), std::string::npos);
}

TEST(RunPreview, SendsStatusThenPlanOrMessage) {
  GameLayout g;
  g.temp.write("custom/mods/m.jar", "x");
  PreviewJob job;
  job.context = g.context();
  job.items = {g.item(ItemKind::Mod, g.game / "mods" / "m.jar")};
  job.action = Action::Backup;
  job.target_parent = g.outside;
  job.fingerprint = "fp";
  std::vector<OperationEvent> events;
  std::atomic<bool> cancel{false};
  // The events are counted straight after the call, so run_preview must have sent them all by the
  // time it returns.
  run_preview(job, cancel, [&](OperationEvent e) { events.push_back(std::move(e)); });
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(std::get<StatusEvent>(events[0]).text, "正在检查真实路径、文件数和完整哈希…");
  // The job's fingerprint comes back unchanged with the finished plan.
  EXPECT_EQ(std::get<PreviewReadyEvent>(events[1]).fingerprint, "fp");

  events.clear();
  // Cancelling before the start does not suppress the status event; the second event is then a
  // message with the reason instead of a plan.
  cancel = true;
  run_preview(job, cancel, [&](OperationEvent e) { events.push_back(std::move(e)); });
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(std::get<OperationMessageEvent>(events[1]).text, "预览失败：" + std::string(kCancelledText));
}

// A name inside an item that is not UTF-8 stops the preview of every action on that item with a text
// naming the item and the path (its stray bytes shown as marks) in the user's language; nothing is
// written anywhere.
TEST(RunPreview, ANameThatIsNotUtf8InsideAnItemStopsEveryPreviewAndNamesIt) {
  GameLayout g;
  g.temp.write("custom/saves/W/level.dat", "lvl");
  // The single byte 0xE9 followed by a space is not valid UTF-8, though Linux accepts it in a file
  // name. It should appear as one U+FFFD in the texts below.
  g.temp.write("custom/saves/W/region/Caf\xe9 map.dat", "latin-1 name");
  const fs::path other = g.temp.mkdir("other/saves");
  // Registers the folder before the contexts are loaded; otherwise copy and move could be refused
  // for their target and never get to the bad name.
  g.settings.sources.push_back(records::Source{g.temp.path() / "other", records::SourceKind::Custom, std::nullopt});
  const fs::path world = g.game / "saves" / "W";
  const std::string chinese = "预览失败：所选项目 " + world.string() + " 中有名称不是有效 UTF-8 的文件或文件夹：" +
                              world.string() + "/region/Caf\uFFFD map.dat。请先将它重命名；未做任何更改";
  const std::string english = "Preview failed: The selected item " + world.string() +
                              " holds a file or folder whose name is not valid UTF-8: " + world.string() +
                              "/region/Caf\uFFFD map.dat. Rename it first; nothing was changed";
  struct Case {
    Action action;
    fs::path target;
    std::string name;
  };
  // Recycle and rename work without a target folder, so their path stays empty; only rename needs
  // a new name.
  const Case cases[] = {{Action::Backup, g.outside, ""},
                        {Action::Copy, other, ""},
                        {Action::Move, other, ""},
                        {Action::Recycle, {}, ""},
                        {Action::Rename, {}, "W2"}};
  for (const Case& c : cases) {
    PreviewJob job;
    job.context = g.context();
    job.items = {g.item(ItemKind::World, world)};
    job.action = c.action;
    job.target_parent = c.target;
    job.new_name = c.name;
    std::vector<OperationEvent> events;
    std::atomic<bool> cancel{false};
    run_preview(job, cancel, [&](OperationEvent e) { events.push_back(std::move(e)); });
    ASSERT_EQ(events.size(), 2u) << action_word(c.action);
    const auto* message = std::get_if<OperationMessageEvent>(&events[1]);
    // The second event must be a message: a finished plan here would mean that the name went
    // unnoticed.
    ASSERT_NE(message, nullptr) << action_word(c.action);
    EXPECT_EQ(message->text, chinese) << action_word(c.action);
    // The translation works on the finished message, so the paths inside it have to come through
    // unchanged.
    EXPECT_EQ(i18n::translate(message->text, true), english);
  }
  // After five refused previews the disk must look as before: the world under its old name, empty
  // target, backup and recycle folders, and no journal folder, which would mean that an operation
  // had been recorded.
  EXPECT_EQ(testing::names_in(g.game / "saves"), std::vector<std::string>{"W"});
  EXPECT_TRUE(testing::names_in(other).empty());
  EXPECT_TRUE(testing::names_in(g.outside).empty());
  EXPECT_TRUE(testing::names_in(g.trash).empty());
  EXPECT_FALSE(fs::exists(g.data / "operations"));
}

}  // namespace
}  // namespace larkspan::operations
