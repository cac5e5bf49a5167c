// The frame's handlers and the list query they lead to.
#include "pump_fixture.hpp"

#include "shell/frame_handlers.hpp"
#include "shell/item_query.hpp"

namespace larkspan::ui::shell {
namespace {

using namespace std::chrono_literals;

// Drives the window's setters and handlers and checks what comes out: the commands sent, the
// shared state or the window's own texts. The constructor connects the handlers to the window, the
// state, the sender and the cancel flag before a test body runs. The handlers read the clock
// through now_, so a test moves time without waiting. A text edit goes through react() and tick()
// before its query appears, while a chosen page or a pressed button sends its command within the
// call.
class FrameHandlers : public PumpFixture {
 protected:
  FrameHandlers() {
    install_frame_handlers(win_, HandlerParts{&win_, &state_, *sender_, cancel_, [this] { return now_; }});
  }
  // Made before the constructor body runs, so the handlers are given a live flag. Both sides share
  // the one atomic, which lets a test see what a handler stored.
  app::SharedFlag cancel_ = std::make_shared<std::atomic<bool>>(false);
};

TEST_F(FrameHandlers, EditsInARowGiveOneQueryAfterTheLastOne) {
  state().last_query_at = now_;
  for (const char* text : {"w", "wo", "wor", "worl", "world"}) {
    win_.set_search_text(QString::fromLatin1(text));
    react();
    advance(50ms);
    tick();
  }
  // Five steps of 50 ms have passed: the first edit is 250 ms old, the last only 50 ms. No
  // deadline may have run out yet.
  EXPECT_TRUE(sent().empty());
  // Brings the last edit to 50 + 130 = 180 ms of age, by which time its query has to go out.
  advance(130ms);
  tick();
  auto commands = sent();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(std::get<app::command::ReloadItems>(commands[0]).query.text, "world");
}

TEST_F(FrameHandlers, AnEditWhileTheStateIsHeldMovesNoDeadline) {
  // The borrow must live until the check: while it is held the reaction cannot take the state and
  // has to return without setting query_due.
  auto held = state_.try_borrow();
  win_.set_search_text(QStringLiteral("x"));
  react();  // an event loop that runs while the state is held: the reaction finds it taken
  EXPECT_FALSE((*held)->query_due.has_value());
}

TEST_F(FrameHandlers, ChoosingAPageClearsTheSelectionAndQueriesAtOnce) {
  // Set once, before the loop: the first round shows the three values cleared, the later rounds
  // that they stay so.
  win_.set_target_item_id(QStringLiteral("w1"));
  win_.set_selected_row(3);
  win_.set_checked_count(2);
  const std::pair<int, bool> pages[] = {{2, false}, {7, true}, {2, false}};  // the same page again still queries
  for (const auto& [page, history_first] : pages) {
    win_.set_current_page(page);
    win_.page_selected(page);
    EXPECT_TRUE(win_.target_item_id().isEmpty());
    EXPECT_EQ(win_.selected_row(), -1);
    EXPECT_EQ(win_.checked_count(), 0);
    auto commands = sent();
    // The counts are per round (1, 2, 1), so sent() has to hand over only what came since its last
    // call. Page 7 asks for the history ahead of the list.
    ASSERT_EQ(commands.size(), history_first ? 2u : 1u);
    if (history_first) EXPECT_TRUE(is<app::command::LoadHistory>(commands[0]));
    EXPECT_TRUE(is<app::command::ReloadItems>(commands.back()));
  }
}

TEST_F(FrameHandlers, QueryFollowsThePageAndTheSelectors) {
  state().settings.sources.push_back(records::Source{"/games/a", records::SourceKind::Root, {}});
  // For game folders, index 0 is the entry without a value and 1 is /games/a/inst; -1 and 5 in the
  // cases lie outside the two choices and must give no filter. Source index 1 picks /games/a,
  // while 0 and 2 pick none.
  state().game_dir_choices = {std::nullopt, std::string("/games/a/inst")};
  struct Case {
    int page;
    int sort;
    int source;
    int game_dir;
    QString tag;
    bool favourites_box;
    uint8_t kind;
    uint8_t expected_sort;
    bool has_source;
    bool has_game_dir;
    std::optional<std::string> tag_sent;
    bool favorites_only;
    bool recent_only;
  };
  // In the second row sort 9 falls back to 0 and the tag loses its outer spaces. In the third,
  // page 11 asks for recent items with sort 6 in place of the selector's 1, and a tag made only of
  // spaces, wide ones included, counts as none. Favourites come from page 10 itself or from the
  // box on page 1.
  const Case cases[] = {
      {2, 3, 0, 0, "", false, 0, 3, false, false, std::nullopt, false, false},
      {9, 9, 1, 1, "  mods ", false, 6, 0, true, true, "mods", false, false},
      {11, 1, 2, -1, QStringLiteral("\u3000 \u3000"), false, 255, 6, false, false, std::nullopt, false, true},
      {10, 0, 0, 5, "", false, 255, 0, false, false, std::nullopt, true, false},
      {1, 0, 0, 0, "", true, 255, 0, false, false, std::nullopt, true, false},
      {12, 0, 0, 0, "", false, 255, 0, false, false, std::nullopt, false, false},
  };
  for (const Case& c : cases) {
    win_.set_current_page(c.page);
    win_.set_sort_index(c.sort);
    win_.set_source_filter_index(c.source);
    win_.set_game_dir_filter_index(c.game_dir);
    win_.set_tag_filter_text(c.tag);
    win_.set_favorites_only(c.favourites_box);
    const app::ItemQuery query = build_item_query(win_, state());
    EXPECT_EQ(query.kind, c.kind) << c.page;
    EXPECT_EQ(query.sort, c.expected_sort) << c.page;
    EXPECT_EQ(query.source.has_value(), c.has_source) << c.page;
    EXPECT_EQ(query.game_dir.has_value(), c.has_game_dir) << c.page;
    EXPECT_EQ(query.tag, c.tag_sent) << c.page;
    EXPECT_EQ(query.favorites_only, c.favorites_only) << c.page;
    EXPECT_EQ(query.recent_only, c.recent_only) << c.page;
  }
  // Unlike the tag, the search text is passed on with its outer spaces.
  win_.set_search_text(QStringLiteral("  both ends kept "));
  EXPECT_EQ(build_item_query(win_, state()).text, "  both ends kept ");
}

TEST_F(FrameHandlers, CancelSetsTheFlagAndSaysSo) {
  win_.cancel_task();
  EXPECT_TRUE(cancel_->load());
  EXPECT_EQ(win_.status_text(), QStringLiteral("正在取消未完成部分；已提交的文件操作保留…"));
}

TEST_F(FrameHandlers, TopBarAndDialogButtonsSendTheirCommands) {
  win_.refresh();
  win_.export_licenses();
  win_.find_duplicates();
  auto commands = sent();
  ASSERT_EQ(commands.size(), 3u);
  EXPECT_TRUE(is<app::command::Refresh>(commands[0]));
  EXPECT_TRUE(is<app::command::ExportLicences>(commands[1]));
  EXPECT_TRUE(is<app::command::FindDuplicates>(commands[2]));
}

TEST_F(FrameHandlers, ClearingTheIssuesEmptiesTheListAndTheButton) {
  send(app::event::Issue{"a"});
  tick();
  ASSERT_EQ(win_.issue_count(), 1);
  // The issue came in through an event and a tick, but clearing takes effect within the call, on
  // the window and on the state's list alike.
  win_.clear_issues();
  EXPECT_EQ(win_.issue_count(), 0);
  EXPECT_TRUE(win_.issues_text().isEmpty());
  EXPECT_TRUE(state().issues.empty());
}

}  // namespace
}  // namespace larkspan::ui::shell
