// The event pump: how many events a tick applies and in what order, the texts it translates, the
// frame's events, the list query deadline and the commands the pump sends itself.
#include "pump_fixture.hpp"

#include "shell/ui_text.hpp"

namespace larkspan::ui::shell {
namespace {

using namespace std::chrono_literals;

// Takes the paths by value so each string can be moved into its source. Order is kept, and the
// source filter test relies on it because its expected indexes follow the order of the paths.
records::Settings settings_with_sources(std::vector<std::string> paths) {
  records::Settings settings;
  for (std::string& path : paths)
    settings.sources.push_back(records::Source{std::move(path), records::SourceKind::Root, {}});
  return settings;
}

TEST_F(PumpFixture, AppliesAtMostAHundredEventsPerTickInArrivalOrder) {
  for (int i = 1; i <= 250; ++i) send(app::event::Status{std::to_string(i)});
  // Each pair holds the count the tick returns and the status shown afterwards. Statuses overwrite
  // each other, so the text names the last event applied: 100 + 100 + 50 drains all 250, and the
  // fourth tick finds nothing and leaves "250" in place.
  const std::pair<int, const char*> ticks[] = {{100, "100"}, {100, "200"}, {50, "250"}, {0, "250"}};
  for (const auto& [applied, last] : ticks) {
    EXPECT_EQ(tick(), applied);
    EXPECT_EQ(win_.status_text(), QString::fromLatin1(last));
  }
}

TEST_F(PumpFixture, ShowsTextsInTheWindowsLanguageAndKeepsThemUntranslated) {
  win_.text_global().set_english(true);
  send(app::event::Status{"窗口正在关闭，未开始新的任务"});
  send(app::event::Issue{"窗口正在关闭，未开始新的任务"});
  tick();
  EXPECT_EQ(win_.status_text(), QStringLiteral("Window is closing; no new task was started"));
  EXPECT_EQ(win_.issues_text(), QStringLiteral("Window is closing; no new task was started"));
  EXPECT_EQ(state().last_status, "窗口正在关闭，未开始新的任务");

  // A language switch through new settings shows the kept text again in the new language.
  send(app::event::SettingsChanged{records::Settings{}});
  // These settings leave English off, so the tick moves the window back to Chinese. The text can
  // only come back because the state kept it untranslated.
  tick();
  EXPECT_EQ(win_.status_text(), QStringLiteral("窗口正在关闭，未开始新的任务"));
}

TEST_F(PumpFixture, ProgressAndTaskRunningDriveTheStripAndBusy) {
  send(app::event::TaskRunning{true});
  // 0.5f is exact in binary, so it survives the widening to double that the comparison below
  // depends on.
  send(app::event::Progress{"正在扫描", 0.5f});
  tick();
  EXPECT_TRUE(win_.busy());
  EXPECT_DOUBLE_EQ(win_.progress_fraction(), 0.5);
  EXPECT_EQ(win_.status_text(), QStringLiteral("正在扫描"));
  send(app::event::TaskRunning{false});
  tick();
  EXPECT_FALSE(win_.busy());
  EXPECT_DOUBLE_EQ(win_.progress_fraction(), 0.0);
  EXPECT_EQ(win_.status_text(), QStringLiteral("正在扫描")) << "the last text stays";
}

TEST_F(PumpFixture, IssuesAreKeptOnceAndAtMostAHundred) {
  send(app::event::Issue{"a"});
  send(app::event::Issue{"b"});
  // The repeated "a" is dropped and the first one keeps its place, giving "a" then "b".
  send(app::event::Issue{"a"});
  tick();
  EXPECT_EQ(win_.issue_count(), 2);
  EXPECT_EQ(win_.issues_text(), QStringLiteral("a\n\nb"));

  // Two kept issues plus these 100 make 102, so "a" and "b" fall off the front and n0 becomes the
  // oldest.
  for (int i = 0; i < 100; ++i) send(app::event::Issue{"n" + std::to_string(i)});
  tick();
  EXPECT_EQ(win_.issue_count(), 100);
  EXPECT_EQ(state().issues.front(), "n0") << "the two oldest went";
  EXPECT_EQ(state().issues.back(), "n99");
}

TEST_F(PumpFixture, FirstSettingsSendTheQueryAndARefreshLaterOnesOnlyTheQuery) {
  EXPECT_EQ(win_.status_text(), QStringLiteral("正在打开本地索引…"));
  send(app::event::SettingsChanged{records::Settings{}});
  tick();
  // Taking the commands empties the channel, so the later call sees only what the second settings
  // caused.
  auto first = sent();
  ASSERT_EQ(first.size(), 2u);
  EXPECT_TRUE(is<app::command::ReloadItems>(first[0]));
  EXPECT_EQ(std::get<app::command::ReloadItems>(first[0]).generation, 1u);
  EXPECT_TRUE(is<app::command::Refresh>(first[1]));
  EXPECT_EQ(win_.status_text(), QStringLiteral("正在打开本地索引…")) << "no status yet: the initial text stays";

  advance(1s);
  send(app::event::SettingsChanged{records::Settings{}});
  tick();
  auto later = sent();
  ASSERT_EQ(later.size(), 1u);
  EXPECT_EQ(std::get<app::command::ReloadItems>(later[0]).generation, 2u);
}

TEST_F(PumpFixture, SettingsKeepTheChosenSourceByItsPath) {
  send(app::event::SettingsChanged{settings_with_sources({"/a", "/b"})});
  tick();
  // Index 0 stands for all sources, so the second path sits at index 2.
  win_.set_source_filter_index(2);  // "/b"
  const std::pair<std::vector<std::string>, int> cases[] = {
      {{"/b", "/a"}, 1},  // reordered: follows its path
      {{"/a"}, 0},        // removed: all sources
  };
  // The cases build on each other in one window: "/b" moves from 2 to 1, then disappears and the
  // choice falls back to 0.
  for (const auto& [paths, expected] : cases) {
    send(app::event::SettingsChanged{settings_with_sources(paths)});
    tick();
    EXPECT_EQ(win_.source_filter_index(), expected);
  }
  EXPECT_EQ(win_.source_filter_options(), (QStringList{QStringLiteral("全部来源 / 根目录"), "/a"}));
}

TEST_F(PumpFixture, AnOlderSnapshotDoesNotUndoAnAppearanceBeingSaved) {
  state().settings.english = true;
  state().settings.light_theme = true;
  state().appearance_pending = true;
  state().appearance_request = 4;
  // This snapshot has both appearance flags off. While the save is pending, the values held in the
  // state win and reach the window.
  send(app::event::SettingsChanged{records::Settings{}});
  tick();
  EXPECT_TRUE(win_.text_global().english());
  EXPECT_TRUE(win_.light_theme());

  send(app::event::SettingsSaved{3});
  tick();
  EXPECT_TRUE(state().appearance_pending) << "another request's answer";
  send(app::event::SettingsSaved{4});
  tick();
  EXPECT_FALSE(state().appearance_pending);
  // The same snapshot as before now takes effect, because the answer to request 4 ended the wait.
  send(app::event::SettingsChanged{records::Settings{}});
  tick();
  EXPECT_FALSE(win_.text_global().english());
  EXPECT_FALSE(win_.light_theme());
}

TEST_F(PumpFixture, IndexChangesReloadTheListOnceAfterAHundredMilliseconds) {
  state().last_query_at = now_;
  send(app::event::IndexChanged{});
  tick();
  advance(50ms);
  // The second change comes 50 ms into the wait and does not restart it: the query goes out at 100
  // ms, not 150, and serves both changes.
  send(app::event::IndexChanged{});
  tick();
  EXPECT_TRUE(sent().empty());
  advance(50ms);
  tick();
  EXPECT_EQ(sent().size(), 1u);
  advance(200ms);
  tick();
  EXPECT_TRUE(sent().empty());
}

TEST_F(PumpFixture, RefreshRequestedSendsARefresh) {
  send(app::event::RefreshRequested{});
  tick();
  auto commands = sent();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_TRUE(is<app::command::Refresh>(commands[0]));
}

TEST_F(PumpFixture, APendingCloseEndsTheLoopInTheTickTheTaskEndsAndSendsNoQuery) {
  win_.set_busy(true);
  state().close_pending = true;
  tick();
  EXPECT_EQ(quits_, 0);
  // A query is due in the very tick that ends the task, so an empty command list shows that
  // closing comes first.
  state().query_due = now_;
  send(app::event::TaskRunning{false});
  tick();
  EXPECT_EQ(quits_, 1);
  EXPECT_TRUE(sent().empty());
}

TEST_F(PumpFixture, APendingCloseEndsTheLoopWhenTheControllerHasGone) {
  win_.set_busy(true);
  state().close_pending = true;
  // No event reports the task's end here and the window stays busy; the controller check alone
  // must end the loop.
  controller_running_ = false;
  tick();
  EXPECT_EQ(quits_, 1);
}

TEST_F(PumpFixture, ATickFindsTheStateTakenAndLeavesTheEventsWaiting) {
  send(app::event::Status{"x"});
  {
    // The borrow lasts until the end of this block. Meanwhile the tick returns 0 without taking
    // the event, so the next tick can still apply it.
    auto held = state_.try_borrow();
    EXPECT_EQ(tick(), 0);
  }
  EXPECT_EQ(tick(), 1);
}

}  // namespace
}  // namespace larkspan::ui::shell
