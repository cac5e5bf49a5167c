// The controller thread driven headless through its command and event channels.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "app/controller_fixture.hpp"
#include "app/controller_harness.hpp"
#include "index/index.hpp"
#include "index/settings_row.hpp"
#include "paths/paths.hpp"
#include "support/scoped_env.hpp"

namespace larkspan::app::test {
namespace {

using records::ItemKind;

size_t count_kind(const std::vector<records::Item>& items, ItemKind kind) {
  return static_cast<size_t>(std::count_if(items.begin(), items.end(), [&](const auto& i) { return i.kind == kind; }));
}

const records::Item* find_kind(const std::vector<records::Item>& items, ItemKind kind) {
  auto found = std::find_if(items.begin(), items.end(), [&](const auto& i) { return i.kind == kind; });
  return found == items.end() ? nullptr : &*found;
}

template <class T>
size_t count_events(const std::vector<const Event*>& events, std::function<bool(const T&)> match = {}) {
  size_t n = 0;
  for (const Event* e : events) {
    if (const T* found = std::get_if<T>(e)) n += (!match || match(*found)) ? 1 : 0;
  }
  return n;
}

// Mod jars that keep a refresh busy for far longer than the controller needs to handle a queue of
// commands (each jar is opened and read, and measured).
constexpr int kSlowRefreshMods = 400;

TEST(ControllerTest, StartsWithTheStoredSettingsAndAddsASourceThatIsRefreshedAnalysedAndListed) {
  ControllerHarness h;
  const auto* first = h.wait_for<event::SettingsChanged>();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->settings.sources.empty());

  testing::TempDir dir;
  const auto root = make_root(dir, "mc", 3);
  h.mark();
  h.desktop().answer_folder(root);
  h.send(command::AddSource{records::SourceKind::Root, std::nullopt});
  const auto* changed = h.wait_for<event::SettingsChanged>();
  ASSERT_NE(changed, nullptr);
  ASSERT_EQ(changed->settings.sources.size(), 1u);
  EXPECT_EQ(changed->settings.sources[0].path, root);
  ASSERT_NE(h.wait_status("目录已添加；索引刷新后自动分析该目录"), nullptr);
  const auto* added = h.wait_for<event::SourceAdded>();
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->directory, root);
  const uint64_t request = added->generation;
  EXPECT_EQ(h.desktop().folder_titles(), std::vector<std::string>{"选择实际的 Minecraft 根目录 / 游戏目录"});

  // The refresh follows in the next idle pass, then the automatic analysis of the new directory.
  ASSERT_NE(h.wait_for<event::TaskRunning>([](const auto& t) { return t.running; }), nullptr);
  ASSERT_NE(h.wait_for<event::DuplicateResult>(
                [](const auto& d) { return d.rows.empty() && d.report == "索引正在刷新；完成后可重新检测重复候选"; }),
            nullptr);
  ASSERT_NE(h.wait_status("正在发现目录…"), nullptr);
  ASSERT_NE(h.wait_for<event::Progress>(), nullptr);
  ASSERT_NE(h.wait_for<event::Status>([](const auto& s) { return s.text.starts_with("扫描完成："); }), nullptr);
  ASSERT_NE(h.wait_for<event::SpaceStatus>(
                [&](const auto& s) { return s.text == "正在自动分析新增目录…" && s.generation == request; }),
            nullptr);
  const auto* tree = h.wait_for<event::SpaceResult>([&](const auto& r) { return r.generation == request; });
  ASSERT_NE(tree, nullptr);
  EXPECT_FALSE(tree->tree.nodes.empty());
  ASSERT_TRUE(h.wait_idle());

  const auto* list = reload(h, 7);
  ASSERT_NE(list, nullptr);
  const std::vector<records::Item> items = list->items.to_items();
  EXPECT_EQ(count_kind(items, ItemKind::Mod), 3u);
  const records::Item* world = find_kind(items, ItemKind::World);
  ASSERT_NE(world, nullptr);
  EXPECT_EQ(world->name, "My World");
  EXPECT_EQ(list->version_items.size(), 1u);
  EXPECT_EQ(count_kind(list->version_items, ItemKind::Version), 1u);
  EXPECT_EQ(count_kind(list->instance_items, ItemKind::Instance), list->instance_items.size());
  EXPECT_EQ(list->stats.worlds, 1u);
  EXPECT_EQ(list->stats.versions, 1u);
  EXPECT_EQ(list->stats.mods, 3u);
  EXPECT_EQ(list->stats.resource_packs, 2u);
  EXPECT_EQ(list->stats.game_directories, list->instance_items.size());
  EXPECT_GT(list->stats.world_bytes, 4096u - 1);

  // A search narrows the list; the answer carries the query's generation.
  ItemQuery search;
  search.text = "MOD-1";
  const auto* found = reload(h, 8, search);
  ASSERT_NE(found, nullptr);
  ASSERT_EQ(found->items.size(), 1u);
  EXPECT_EQ(found->items.item(0).path.filename(), "mod-1.jar");

  // The same folder again, through another spelling, is refused.
  h.mark();
  h.desktop().answer_folder(root / "saves" / "..");
  h.send(command::AddSource{records::SourceKind::Root, std::nullopt});
  EXPECT_NE(h.wait_for<event::Status>([](const auto& s) { return s.text.starts_with("操作失败："); }), nullptr);
  h.mark();
  h.desktop().answer_folder(std::filesystem::path(root.string() + "/"));
  h.send(command::AddSource{records::SourceKind::Root, std::nullopt});
  EXPECT_NE(h.wait_status("操作失败：该目录已添加"), nullptr);
  // A cancelled folder dialog changes nothing and answers nothing.
  h.mark();
  h.desktop().answer_folder(std::nullopt);
  h.send(command::AddSource{records::SourceKind::Root, std::nullopt});
  h.send(command::CopyToClipboard{"sync"});
  ASSERT_NE(h.wait_status("已复制到剪贴板"), nullptr);
  EXPECT_EQ(h.since_mark().size(), 1u);
}

TEST(ControllerTest, FavoritesAndTagsAreSavedAndReadBack) {
  ControllerHarness h;
  testing::TempDir dir;
  add_and_refresh(h, make_root(dir, "mc", 1));
  const auto* list = reload(h, 1);
  ASSERT_NE(list, nullptr);
  const std::vector<records::Item> items = list->items.to_items();
  const records::Item* world = find_kind(items, ItemKind::World);
  ASSERT_NE(world, nullptr);
  const std::string world_id = world->id;

  h.mark();
  h.send(command::SaveAnnotations{world_id, true, {"Survival", " survival ", " keep "}});
  ASSERT_NE(h.wait_status("收藏与标签已保存；只写入本程序数据库"), nullptr);
  EXPECT_NE(h.wait_for<event::IndexChanged>(), nullptr);

  ItemQuery favorites;
  favorites.favorites_only = true;
  const auto* favs = reload(h, 2, favorites);
  ASSERT_NE(favs, nullptr);
  ASSERT_EQ(favs->items.size(), 1u);
  EXPECT_EQ(favs->items.id(0), world_id);
  EXPECT_TRUE(favs->items.item(0).favorite);
  EXPECT_EQ(favs->items.item(0).tags, (std::vector<std::string>{"Survival", "keep"}));

  ItemQuery tagged;
  tagged.tag = "KEEP";
  const auto* by_tag = reload(h, 3, tagged);
  ASSERT_NE(by_tag, nullptr);
  ASSERT_EQ(by_tag->items.size(), 1u);
  EXPECT_EQ(by_tag->items.id(0), world_id);

  // Too many tags are refused with the index's text and nothing changes.
  h.mark();
  std::vector<std::string> many;
  for (int i = 0; i < 65; ++i) many.push_back("t" + std::to_string(i));
  h.send(command::SaveAnnotations{world_id, false, many});
  ASSERT_NE(h.wait_for<event::Status>([](const auto& s) { return s.text.starts_with("操作失败：标签最多 64 个"); }),
            nullptr);
  const auto* still = reload(h, 4, favorites);
  ASSERT_NE(still, nullptr);
  ASSERT_EQ(still->items.size(), 1u);
  EXPECT_EQ(still->items.item(0).tags, (std::vector<std::string>{"Survival", "keep"}));
}

TEST(ControllerTest, AFailedSettingsSaveLeavesTheLiveSettingsUnchanged) {
  ControllerHarness h;
  testing::TempDir dir;
  // A folder whose name is not valid UTF-8 passes the link guard but cannot be written into the
  // settings document.
  const auto bad = dir.mkdir(std::string("bad\xff"));
  h.mark();
  h.desktop().answer_folder(bad);
  h.send(command::AddSource{records::SourceKind::Custom, std::nullopt});
  // Said once, as a notice that stays: not also as a failed command.
  ASSERT_NE(h.wait_for<event::Status>([](const auto& s) {
    return s.kind == event::StatusKind::Notice && s.text.starts_with("设置未能保存，已显示已保存的值：");
  }),
            nullptr);
  h.send(command::SetWatching{false});
  const auto* changed = h.wait_for<event::SettingsChanged>([](const auto& s) { return !s.settings.watch_enabled; });
  ASSERT_NE(changed, nullptr);
  EXPECT_TRUE(changed->settings.sources.empty());
  EXPECT_FALSE(changed->settings.watch_enabled);
  ASSERT_NE(h.wait_status("目录监控已关闭，可使用 F5 手动刷新"), nullptr);
  for (const Event* e : h.since_mark()) {
    EXPECT_FALSE(std::holds_alternative<event::SourceAdded>(*e));
    EXPECT_FALSE(std::holds_alternative<event::TaskRunning>(*e));
    if (const auto* status = std::get_if<event::Status>(e))
      EXPECT_FALSE(status->text.starts_with("操作失败：")) << status->text;
  }
  h.stop();
  // The later save stored the switch, not the refused source.
  auto index = index::open(h.index_path());
  ASSERT_TRUE(index.ok());
  auto stored = index::load_settings(index.value());
  ASSERT_TRUE(stored.ok());
  EXPECT_TRUE(stored->sources.empty());
  EXPECT_FALSE(stored->watch_enabled);
}

// A settings row that cannot be read as settings: the controller keeps its bytes in a file of their
// own, starts with the default settings, says so once (issues list and status line) and works on; the
// row is only replaced by the first save.
TEST(ControllerTest, AnUnreadableSettingsRowIsKeptAsideAndTheDefaultsServe) {
  records::Settings with_source;
  with_source.sources.push_back(records::Source{"/games/mc", records::SourceKind::Root, std::nullopt});
  std::string unknown_kind = *records::write_settings(with_source);
  unknown_kind.replace(unknown_kind.find("\"Root\""), 6, "\"Pack\"");
  struct Case {
    const char* name;
    std::string stored;
    bool as_text = true;
  };
  const Case cases[] = {
      {"garbage", "{{ not json"},
      {"empty", ""},
      {"null", "null"},
      {"an array", "[]"},
      {"invalid UTF-8", "{\"sources\":[{\"path\":\"/g\xff\",\"kind\":\"Root\"}]}"},
      {"wrong types", "{\"sources\":5,\"launchers\":\"x\",\"mappings\":{}}"},
      {"an unknown kind", unknown_kind},
      {"a number, not text", "42", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    const std::filesystem::path data = dir.mkdir("data");
    {
      auto index = index::open(data / "index.db");
      ASSERT_TRUE(index.ok());
      auto insert = index->connection().prepare(c.as_text ? "INSERT INTO settings VALUES(1,?1)"
                                                          : "INSERT INTO settings VALUES(1,CAST(?1 AS INTEGER))");
      ASSERT_TRUE(insert.ok());
      ASSERT_TRUE(insert->bind_text(1, c.stored).ok());
      ASSERT_TRUE(insert->run().ok());
    }
    ControllerHarness h(ControllerHarness::Options{true, {}, data});
    const auto* started = h.wait_for<event::SettingsChanged>();
    ASSERT_NE(started, nullptr);
    EXPECT_TRUE(started->settings.sources.empty());
    EXPECT_TRUE(started->settings.watch_enabled);
    const std::string notice_start = "设置无法读取，已改用默认设置；原设置已原样保存在：";
    const auto* issue = h.wait_for<event::Issue>();
    ASSERT_NE(issue, nullptr);
    ASSERT_TRUE(issue->text.starts_with(notice_start)) << issue->text;
    const std::filesystem::path kept = issue->text.substr(notice_start.size());
    EXPECT_EQ(kept.parent_path(), data);
    EXPECT_EQ(testing::read_file(kept), c.stored);
    struct stat st {};
    ASSERT_EQ(::stat(kept.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_NE(h.wait_status(issue->text), nullptr);

    // Everything else works: a refresh, a change of the settings.
    h.send(command::Refresh{});
    EXPECT_NE(h.wait_status("扫描完成：0 个条目"), nullptr);
    h.send(command::SetWatching{false});
    EXPECT_NE(h.wait_for<event::SettingsChanged>([](const auto& s) { return !s.settings.watch_enabled; }), nullptr);
    h.stop();
    EXPECT_EQ(testing::read_file(kept), c.stored) << "the kept copy stays";
    auto index = index::open(data / "index.db");
    ASSERT_TRUE(index.ok());
    auto stored = index::load_settings(*index);
    ASSERT_TRUE(stored.ok()) << stored.error().chain();
    EXPECT_FALSE(stored->watch_enabled);
  }
}

// Until the first save the row stays as it was, and a restart keeps it in the same file.
TEST(ControllerTest, AnUnreadableSettingsRowIsKeptOnceAndLeftUntilASave) {
  testing::TempDir dir;
  const std::filesystem::path data = dir.mkdir("data");
  {
    auto index = index::open(data / "index.db");
    ASSERT_TRUE(index.ok());
    ASSERT_TRUE(index->connection().exec("INSERT INTO settings VALUES(1,'[1,2')").ok());
  }
  for (int start = 0; start < 2; ++start) {
    ControllerHarness h(ControllerHarness::Options{true, {}, data});
    ASSERT_NE(h.wait_for<event::Issue>(), nullptr);
    h.stop();
  }
  std::vector<std::string> kept;
  for (const auto& entry : std::filesystem::directory_iterator(data)) {
    if (entry.path().filename().native().starts_with("settings-unreadable-")) kept.push_back(entry.path());
  }
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(testing::read_file(kept[0]), "[1,2");
  auto index = index::open(data / "index.db");
  ASSERT_TRUE(index.ok());
  auto stored = index->connection().prepare("SELECT json FROM settings");
  ASSERT_TRUE(stored.ok());
  ASSERT_EQ(*stored->step(), index::sql::StepResult::Row);
  EXPECT_EQ(*stored->column_text(0), "[1,2");
}

// What a recycle killed on the way left in the user's trash (its draft beside files/ and info/, and an
// information file of that draft whose item never arrived) is tidied when the controller starts and
// before the history is read, so that neither the history nor another trash client shows it.
TEST(ControllerTest, TrashLeftoversAreTidiedAtStartAndBeforeTheHistoryIsRead) {
  testing::TempDir dir;
  const std::filesystem::path trash = dir.mkdir("xdg/Trash");
  dir.mkdir("xdg/Trash/files");
  dir.mkdir("xdg/Trash/info");
  const larkspan::testing::ScopedEnv data_home("XDG_DATA_HOME", (dir.path() / "xdg").string());
  const auto leave_draft = [&](const std::string& item) {
    const std::filesystem::path draft = dir.write("xdg/Trash/.larkspan-draft-" + item,
                                                  "[Trash Info]\nPath=/x/" + item +
                                                      "\nDeletionDate=2024-01-01T00:00:00\n");
    std::filesystem::create_hard_link(draft, trash / "info" / (item + ".trashinfo"));
    return draft;
  };
  const auto left = [&](const std::filesystem::path& draft, const std::string& item) {
    return std::filesystem::exists(draft) || std::filesystem::exists(trash / "info" / (item + ".trashinfo"));
  };
  const std::filesystem::path at_start = leave_draft("start.jar");

  ControllerHarness h;
  ASSERT_NE(h.wait_for<event::SettingsChanged>(), nullptr);
  h.send(command::SetWatching{false});  // handled after the start-up steps
  ASSERT_NE(h.wait_status("目录监控已关闭，可使用 F5 手动刷新"), nullptr);
  EXPECT_FALSE(left(at_start, "start.jar"));

  const std::filesystem::path later = leave_draft("later.jar");
  h.mark();
  h.send(command::LoadHistory{});
  ASSERT_NE(h.wait_for<event::HistoryText>(), nullptr);
  EXPECT_FALSE(left(later, "later.jar"));
}

// A record write cut short leaves its draft ".{id}.{n}.tmp" in the journal folder; the next start
// removes such drafts and leaves the records and anything else alone.
TEST(ControllerTest, JournalDraftsLeftByAKilledWriteAreTidiedAtStart) {
  testing::TempDir dir;
  const std::filesystem::path data = dir.mkdir("data");
  const std::filesystem::path journal = dir.mkdir("data/operations");
  dir.write("data/operations/.1700000000-1-0.1700000001-2-0.tmp", "{");
  dir.write("data/operations/.1700000000-1-1.1700000001-2-1.tmp", "");
  dir.write("data/operations/1700000000-1-0.json", "{}");
  dir.write("data/operations/notes.tmp", "kept: not one of ours");
  dir.mkdir("data/operations/.folder.tmp");

  ControllerHarness::Options options;
  options.data_dir = data;
  ControllerHarness h(options);
  ASSERT_NE(h.wait_for<event::SettingsChanged>(), nullptr);
  h.send(command::SetWatching{false});  // handled after the start-up steps
  ASSERT_NE(h.wait_status("目录监控已关闭，可使用 F5 手动刷新"), nullptr);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(journal))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".folder.tmp", "1700000000-1-0.json", "notes.tmp"}));
}

// An index found damaged while the program runs: the user is told once, the index is marked for the
// full check at the next start, and no further refresh writes into it.
TEST(ControllerTest, AnIndexFoundDamagedIsToldOnceAndMarkedForTheNextStart) {
  ControllerHarness h(ControllerHarness::Options{.watching = false});
  testing::TempDir dir;
  add_and_refresh(h, make_root(dir, "mc", 200));
  {
    auto own = index::open(h.index_path());
    ASSERT_TRUE(own.ok());
    ASSERT_TRUE(own->connection().exec("PRAGMA wal_checkpoint(TRUNCATE)").ok());
  }
  {
    // Every page after the schema's gets a broken header.
    const auto size = std::filesystem::file_size(h.index_path());
    std::fstream file(h.index_path(), std::ios::in | std::ios::out | std::ios::binary);
    for (std::uintmax_t at = 65536; at + 64 <= size; at += 65536) {
      file.seekp(static_cast<std::streamoff>(at));
      file.write(std::string(64, '\xA5').data(), 64);
    }
  }
  const std::string notice = "索引文件已损坏，下次启动时将完整检查；确认损坏时会保留旧文件并新建索引";
  h.mark();
  h.send(command::Refresh{});
  ASSERT_NE(h.wait_for<event::Issue>([&](const event::Issue& i) { return i.text == notice; }), nullptr);
  EXPECT_TRUE(std::filesystem::exists(h.index_path().string() + "-needs-check"));
  ASSERT_TRUE(h.wait_idle());

  h.send(command::Refresh{});
  ASSERT_TRUE(h.wait_idle());
  h.send(command::CopyToClipboard{"x"});  // touches no index: the loop has gone round again
  ASSERT_NE(h.wait_status("已复制到剪贴板"), nullptr);
  int told = 0;
  for (const Event* event : h.since_mark()) {
    if (const auto* issue = std::get_if<event::Issue>(event); issue != nullptr && issue->text == notice) ++told;
  }
  EXPECT_EQ(told, 1);
}

TEST(ControllerTest, WhileATaskRunsSetupChangesAndSecondTasksAreRefusedAndWhileClosingNewTasksAre) {
  // The content changes below are made by the test; the watcher would refresh them on its own.
  ControllerHarness h(ControllerHarness::Options{.watching = false});
  testing::TempDir dir;
  const auto root = make_root(dir, "mc", 1);
  add_and_refresh(h, root);
  // Enough new content that the next refresh is still running when the queued commands are handled.
  add_mods(dir, "mc", 1, kSlowRefreshMods);

  h.mark();
  h.send(command::Refresh{});
  const std::string setup_refused = "操作失败：请等待或取消任务后再修改启动器或实例配置";
  h.send(command::SaveLauncher{records::LauncherInstallation{}});
  h.send(command::RemoveLauncher{"launcher-1"});
  h.send(command::SaveBinding{std::nullopt, "world:x", "launcher-1", "version:x", root});
  h.send(command::ClearBinding{"world:x"});
  h.send(command::SetDefaultLauncher{"launcher-1"});
  h.send(command::AnalyzeSpace{5, {root}});
  h.send(command::FindDuplicates{});
  h.send(command::PreviewOperation{OperationRequest{}});
  h.send(command::ExecuteOperation{records::Plan{}});
  h.send(command::Refresh{});
  h.send(command::AddSource{records::SourceKind::Root, std::nullopt});
  h.send(command::CopyToClipboard{"sync"});
  ASSERT_NE(h.wait_status("已复制到剪贴板"), nullptr);

  auto events = h.since_mark();
  EXPECT_EQ(count_events<event::Status>(events, [&](const auto& s) { return s.text == setup_refused; }), 5u);
  EXPECT_EQ(count_events<event::SpaceStatus>(events,
                                             [](const auto& s) {
                                               return s.generation == 5 &&
                                                      s.text == "当前任务尚未结束，请完成或取消后重新分析";
                                             }),
            1u);
  EXPECT_EQ(count_events<event::SpaceStatus>(events,
                                             [](const auto& s) {
                                               return s.generation == 5 &&
                                                      s.text == "空间分析失败：请等待或取消当前任务";
                                             }),
            1u);
  EXPECT_EQ(count_events<event::Status>(events, [](const auto& s) { return s.text == "操作失败：请等待或取消当前任务"; }),
            2u);  // the analysis and the preview
  EXPECT_EQ(count_events<event::Status>(events,
                                        [](const auto& s) { return s.text == "操作失败：请等待或取消当前扫描任务"; }),
            1u);
  EXPECT_EQ(count_events<event::Status>(events,
                                        [](const auto& s) {
                                          return s.text == "操作失败：索引正在变化，请重新预览后再执行";
                                        }),
            1u);
  EXPECT_EQ(count_events<event::Status>(events,
                                        [](const auto& s) { return s.text == "操作失败：请先取消扫描再修改目录配置"; }),
            1u);
  EXPECT_EQ(count_events<event::OperationMessage>(events), 2u);  // the preview and the execution
  // The second Refresh was dropped silently: one task start only, and no task end yet.
  EXPECT_EQ(count_events<event::TaskRunning>(events, [](const auto& t) { return t.running; }), 1u);
  EXPECT_EQ(count_events<event::TaskRunning>(events, [](const auto& t) { return !t.running; }), 0u);

  // Closing: new tasks are refused, other commands still answered.
  h.mark();
  h.closing()->store(true);
  h.send(command::Refresh{});
  h.send(command::PreviewOperation{OperationRequest{}});
  h.send(command::ExecuteOperation{records::Plan{}});
  h.send(command::CopyToClipboard{"still"});
  ASSERT_NE(h.wait_status("已复制到剪贴板"), nullptr);
  events = h.since_mark();
  EXPECT_EQ(count_events<event::Status>(events,
                                        [](const auto& s) { return s.text == "操作失败：窗口正在关闭，未开始新的任务"; }),
            3u);
  EXPECT_EQ(count_events<event::OperationMessage>(events), 2u);

  // The controller ends once the running refresh has ended; its last word is TaskRunning (false).
  h.stop();
  events = h.since_mark();
  ASSERT_FALSE(events.empty());
  const auto* last = std::get_if<event::TaskRunning>(events.back());
  ASSERT_NE(last, nullptr);
  EXPECT_FALSE(last->running);
}

TEST(ControllerTest, ACancelledRefreshKeepsWhatTheIndexHeld) {
  // The content changes below are made by the test; the watcher would refresh them on its own.
  ControllerHarness h(ControllerHarness::Options{.watching = false});
  testing::TempDir dir;
  const auto root = make_root(dir, "mc", 2);
  add_and_refresh(h, root);
  std::filesystem::remove(root / "mods" / "mod-0.jar");
  add_mods(dir, "mc", 10, kSlowRefreshMods);

  h.mark();
  h.send(command::Refresh{});
  ASSERT_NE(h.wait_for<event::TaskRunning>([](const auto& t) { return t.running; }), nullptr);
  h.cancel()->store(true);
  ASSERT_NE(h.wait_status("扫描已取消；保留已读取结果，可刷新重试"), nullptr);
  ASSERT_TRUE(h.wait_idle());

  // Nothing was deleted: the mod that is gone from the disk is still listed from the earlier run.
  ItemQuery mods;
  mods.kind = static_cast<uint8_t>(ItemKind::Mod);
  const auto* list = reload(h, 1, mods);
  ASSERT_NE(list, nullptr);
  const std::vector<records::Item> listed = list->items.to_items();
  EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [](const auto& i) { return i.path.filename() == "mod-0.jar"; }));

  // A refresh that is left alone removes it.
  h.mark();
  h.send(command::Refresh{});
  ASSERT_NE(h.wait_for<event::Status>([](const auto& s) { return s.text.starts_with("扫描完成："); }), nullptr);
  ASSERT_TRUE(h.wait_idle());
  list = reload(h, 2, mods);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->items.size(), static_cast<size_t>(kSlowRefreshMods + 1));
  const std::vector<records::Item> left = list->items.to_items();
  EXPECT_FALSE(std::any_of(left.begin(), left.end(), [](const auto& i) { return i.path.filename() == "mod-0.jar"; }));
}

}  // namespace
}  // namespace larkspan::app::test
