// The controller's own refreshes: changes below a watched directory are refreshed without any
// command, changes inside the data directory never are, and the watch switch turns it off and on.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>

#include "app/controller_fixture.hpp"
#include "app/controller_harness.hpp"

namespace larkspan::app::test {
namespace {

using namespace std::chrono_literals;

// Longer than a batch can take to come due (900 ms of quiet, at most 3 s after the first change),
// plus the controller's 200 ms wait.
constexpr std::chrono::milliseconds kBatchWindow = 4500ms;

const event::Status* refresh_started(ControllerHarness& h, std::chrono::milliseconds timeout) {
  return h.wait_for<event::Status>([](const auto& s) { return s.text == "正在发现目录…"; }, timeout);
}

// Waits for the refresh the controller starts on its own and for its end; `done_text` receives its
// closing status.
void expect_own_refresh(ControllerHarness& h, std::string* done_text = nullptr) {
  ASSERT_NE(h.wait_for<event::TaskRunning>([](const auto& t) { return t.running; }), nullptr)
      << "no refresh followed the change";
  ASSERT_NE(h.wait_for<event::DuplicateResult>(), nullptr);
  ASSERT_NE(refresh_started(h, ControllerHarness::kWait), nullptr);
  const auto* done = h.wait_for<event::Status>([](const auto& s) { return s.text.starts_with("扫描完成："); });
  ASSERT_NE(done, nullptr);
  if (done_text) *done_text = done->text;
  ASSERT_NE(h.wait_for<event::IndexChanged>(), nullptr);
  ASSERT_TRUE(h.wait_idle());
}

bool lists_mod(const event::ItemList& list, const std::string& file_name) {
  const std::vector<records::Item> items = list.items.to_items();
  return std::any_of(items.begin(), items.end(), [&](const records::Item& item) {
    return item.kind == records::ItemKind::Mod && item.path.filename() == file_name;
  });
}

TEST(ControllerWatchTest, ANewModBelowAWatchedRootIsRefreshedAndListedWithoutAnyRefreshCommand) {
  testing::TempDir dir;
  ControllerHarness h;
  const auto root = make_root(dir, "mc", 1);
  add_and_refresh(h, root);
  const auto* before = reload(h, 1);
  ASSERT_NE(before, nullptr);
  ASSERT_FALSE(lists_mod(*before, "mod-1.jar"));

  h.mark();
  add_mods(dir, "mc", 1, 1);
  std::string done;
  expect_own_refresh(h, &done);
  // What the event pump does on IndexChanged: ask for the list again.
  const auto* after = reload(h, 2);
  ASSERT_NE(after, nullptr);
  EXPECT_TRUE(lists_mod(*after, "mod-1.jar"));
  EXPECT_TRUE(lists_mod(*after, "mod-0.jar"));
  // Incremental: only what the change touches (the new mod and the game directory holding it) was
  // read again, not every item of the root.
  const std::string prefix = "扫描完成：";
  ASSERT_TRUE(done.starts_with(prefix));
  const size_t read_again = std::stoul(done.substr(prefix.size()));
  EXPECT_GE(read_again, 1u);
  EXPECT_LT(read_again, after->items.size());

  // A changed launcher profile list asks for a full refresh: every item is read again.
  h.mark();
  std::ofstream(root / "launcher_profiles.json") << R"({"profiles":{}})";
  expect_own_refresh(h, &done);
  ASSERT_TRUE(done.starts_with(prefix));
  EXPECT_GE(std::stoul(done.substr(prefix.size())), after->items.size());

  // A removed mod leaves the list the same way.
  h.mark();
  std::filesystem::remove(root / "mods" / "mod-0.jar");
  expect_own_refresh(h);
  const auto* removed = reload(h, 3);
  ASSERT_NE(removed, nullptr);
  EXPECT_FALSE(lists_mod(*removed, "mod-0.jar"));
  EXPECT_TRUE(lists_mod(*removed, "mod-1.jar"));
}

TEST(ControllerWatchTest, ChangesInsideTheDataDirectoryStartNoRefresh) {
  testing::TempDir dir;
  const auto root = make_root(dir, "mc", 1);
  // The data directory lies inside the watched root, so every index write lands below it.
  ControllerHarness h(ControllerHarness::Options{.data_dir = root / "larkspan-data"});
  add_and_refresh(h, root);

  h.mark();
  // The program's own writes (annotations, opened marks) and anything else put into the folder.
  const auto* list = reload(h, 1);
  ASSERT_NE(list, nullptr);
  ASSERT_FALSE(list->items.empty());
  h.mark();
  h.send(command::SaveAnnotations{std::string(list->items.id(0)), true, {"kept"}});
  ASSERT_NE(h.wait_status("收藏与标签已保存；只写入本程序数据库"), nullptr);
  std::ofstream(h.data_dir() / "notes.txt") << "x";
  std::filesystem::create_directories(h.data_dir() / "operations" / "nested");
  std::ofstream(h.data_dir() / "operations" / "nested" / "journal.json") << "{}";
  EXPECT_EQ(refresh_started(h, kBatchWindow), nullptr) << "a write into the data directory started a refresh";

  // The same root is still watched outside the data directory.
  h.mark();
  add_mods(dir, "mc", 1, 1);
  expect_own_refresh(h);
}

TEST(ControllerWatchTest, TheWatchSwitchStopsAndResumesTheOwnRefreshes) {
  testing::TempDir dir;
  ControllerHarness h;
  const auto root = make_root(dir, "mc", 1);
  add_and_refresh(h, root);

  h.mark();
  h.send(command::SetWatching{false});
  ASSERT_NE(h.wait_status("目录监控已关闭，可使用 F5 手动刷新"), nullptr);
  add_mods(dir, "mc", 1, 1);
  EXPECT_EQ(refresh_started(h, kBatchWindow), nullptr) << "a change was refreshed with watching off";

  // Turning it on registers the directories again without a refresh of its own...
  h.mark();
  h.send(command::SetWatching{true});
  ASSERT_NE(h.wait_status("目录监控已开启；变化合并后增量刷新"), nullptr);
  EXPECT_EQ(refresh_started(h, kBatchWindow), nullptr);
  // ...and the next change is refreshed; the mod added while watching was off comes with it, since
  // it is new to the index.
  h.mark();
  add_mods(dir, "mc", 2, 1);
  expect_own_refresh(h);
  const auto* list = reload(h, 1);
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(lists_mod(*list, "mod-1.jar"));
  EXPECT_TRUE(lists_mod(*list, "mod-2.jar"));
}

std::optional<uint64_t> root_size(const event::ItemList& list, const std::filesystem::path& root) {
  for (const records::Item& item : list.items.to_items()) {
    if (item.kind == records::ItemKind::Instance && item.path == root) return item.size;
  }
  return std::nullopt;
}

// What changed while nothing watched is not among the stored sizes the refreshes report on: the next
// refresh of a change inside the root measures the root again instead of taking its stored size.
TEST(ControllerWatchTest, AChangeMadeWhileWatchingWasOffIsCountedByTheNextRefresh) {
  testing::TempDir dir;
  ControllerHarness h;
  const auto root = std::filesystem::canonical(make_root(dir, "mc", 1));
  add_and_refresh(h, root);

  h.mark();
  h.send(command::SetWatching{false});
  ASSERT_NE(h.wait_status("目录监控已关闭，可使用 F5 手动刷新"), nullptr);
  dir.write("mc/config/unseen.cfg", std::string(5000, 'u'));
  h.mark();
  h.send(command::SetWatching{true});
  ASSERT_NE(h.wait_status("目录监控已开启；变化合并后增量刷新"), nullptr);
  EXPECT_EQ(refresh_started(h, kBatchWindow), nullptr);

  h.mark();
  add_mods(dir, "mc", 1, 1);
  expect_own_refresh(h);
  const auto* after_change = reload(h, 1);
  ASSERT_NE(after_change, nullptr);
  h.mark();
  h.send(command::Refresh{});
  ASSERT_NE(h.wait_for<event::Status>([](const auto& s) { return s.text.starts_with("扫描完成："); }), nullptr);
  ASSERT_TRUE(h.wait_idle());
  const auto* after_full = reload(h, 2);
  ASSERT_NE(after_full, nullptr);
  ASSERT_TRUE(root_size(*after_full, root));
  EXPECT_EQ(root_size(*after_change, root), root_size(*after_full, root));
}

// A registered source that cannot be watched (its drive unplugged, or a file where its folder was)
// leaves the stored sizes of the other folders in use: a change inside the root is refreshed without
// walking the root again, so a growth that reached it unreported is counted only by the next full refresh.
TEST(ControllerWatchTest, ASourceThatCannotBeWatchedLeavesTheOtherFoldersSizesInUse) {
  struct Case {
    const char* what;
    const char* unwatched;
    bool is_file;
  };
  for (const Case& c : {Case{"a source whose drive is unplugged", "usb/mc", false},
                        Case{"a source that is a file", "plain.txt", true}}) {
    SCOPED_TRACE(c.what);
    testing::TempDir dir;
    const auto root = std::filesystem::canonical(make_root(dir, "mc", 1));
    if (c.is_file) dir.write(c.unwatched, "not a folder");
    // A file of the root with a second name outside every watched folder: what is written through
    // that name reaches the file unreported.
    dir.write("mc/config/linked.cfg", "x");
    std::filesystem::create_hard_link(root / "config/linked.cfg", dir.path() / "outside.cfg");
    ControllerHarness h(ControllerHarness::Options{
        .sources = {records::Source{dir.path() / c.unwatched, records::SourceKind::Custom, std::nullopt}}});
    add_and_refresh(h, root);
    h.mark();
    add_mods(dir, "mc", 1, 1);
    expect_own_refresh(h);
    auto full_refresh = [&] {
      h.mark();
      h.send(command::Refresh{});
      ASSERT_NE(h.wait_for<event::Status>([](const auto& s) { return s.text.starts_with("扫描完成："); }), nullptr);
      ASSERT_TRUE(h.wait_idle());
    };
    full_refresh();

    std::ofstream(dir.path() / "outside.cfg", std::ios::app) << std::string(5000, 'u');
    h.mark();
    add_mods(dir, "mc", 2, 1);
    expect_own_refresh(h);
    const auto* after_change = reload(h, 1);
    ASSERT_NE(after_change, nullptr);
    const std::optional<uint64_t> changed_size = root_size(*after_change, root);
    full_refresh();
    const auto* after_full = reload(h, 2);
    ASSERT_NE(after_full, nullptr);
    const std::optional<uint64_t> full_size = root_size(*after_full, root);
    ASSERT_TRUE(changed_size && full_size);
    EXPECT_EQ(*full_size - *changed_size, 5000U) << "the root was walked again";
  }
}

TEST(ControllerWatchTest, SourcesThatCannotBeWatchedAreIssuesTheOthersAreWatchedUntilRemoved) {
  testing::TempDir dir;
  const auto root = make_root(dir, "mc", 1);
  const auto missing = dir.path() / "gone";
  dir.write("plain.txt", "not a folder");
  const auto file = dir.path() / "plain.txt";
  ControllerHarness h(
      ControllerHarness::Options{.sources = {records::Source{missing, records::SourceKind::Custom, std::nullopt},
                                             records::Source{file, records::SourceKind::Custom, std::nullopt},
                                             records::Source{root, records::SourceKind::Root, std::nullopt}}});
  const auto* unwatched = h.wait_for<event::Issue>(
      [&](const auto& i) { return i.text.starts_with("无法监控 " + missing.string() + "："); });
  ASSERT_NE(unwatched, nullptr);
  EXPECT_GT(unwatched->text.size(), ("无法监控 " + missing.string() + "：").size()) << "no reason given";
  EXPECT_NE(h.wait_for<event::Issue>([&](const auto& i) { return i.text == "监控目录不是文件夹：" + file.string(); }),
            nullptr);

  // The root is watched all the same: a new mod below it is refreshed on its own.
  h.mark();
  add_mods(dir, "mc", 1, 1);
  expect_own_refresh(h);

  // Once the source is removed, its folder is no longer watched.
  h.mark();
  h.send(command::RemoveSource{root.string()});
  ASSERT_NE(h.wait_for<event::RefreshRequested>(), nullptr);
  add_mods(dir, "mc", 2, 1);
  EXPECT_EQ(refresh_started(h, kBatchWindow), nullptr) << "a removed source is still watched";
}

// The watcher's first registration walks every registered folder, which takes a while on a large one:
// the window's first list, already waiting when the controller starts, is answered before it.
TEST(ControllerWatchTest, TheFirstListIsAnsweredBeforeTheWatcherRegistersTheFolders) {
  testing::TempDir dir;
  const auto root = make_root(dir, "mc", 1);
  const auto missing = dir.path() / "gone";
  ControllerHarness h(
      ControllerHarness::Options{.sources = {records::Source{missing, records::SourceKind::Custom, std::nullopt},
                                             records::Source{root, records::SourceKind::Root, std::nullopt}},
                                 .list_waiting = true});
  ASSERT_NE(h.wait_for<event::Issue>([&](const auto& i) { return i.text.starts_with("无法监控 " + missing.string()); }),
            nullptr);
  std::vector<std::string> order;
  for (const Event* event : h.since_mark()) {
    if (std::holds_alternative<event::ItemList>(*event)) order.emplace_back("list");
    if (const auto* issue = std::get_if<event::Issue>(event); issue && issue->text.starts_with("无法监控 ")) {
      order.emplace_back("watch");
    }
  }
  EXPECT_EQ(order, (std::vector<std::string>{"list", "watch"}));
}

}  // namespace
}  // namespace larkspan::app::test
