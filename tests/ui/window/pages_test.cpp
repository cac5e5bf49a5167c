// Page switching: the sidebar entries, `current_page`, the regions each page shows, the page titles
// and the content column's stacking.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ui/support/window_harness.hpp"
#include "window/window_enums.hpp"

namespace larkspan::testing {
namespace {

// These tests drive the window through WindowHarness, setting current_page or clicking a sidebar
// entry and then checking which regions exist, where they stand and what they show. A test that
// writes window properties calls settle before it reads the scene. The region list below serves
// two purposes: it gives the names to probe, and its order is the top-to-bottom order the column
// must keep. A region missing from it would go unnoticed by the presence and stacking checks. Each
// test builds its own harness, so no state passes between tests.
const char* const kRegions[] = {"ContentHeader", "FilterBar",   "ListNotice",  "BatchBar",    "ListStatus",
                                "ContentPage",   "StoragePage", "HistoryPage", "SettingsPage"};

// Returns a set, so comparing it with the expected names ignores order; the stacking is checked
// separately from the rectangles.
std::set<std::string> present_regions(const WindowHarness& h) {
  std::set<std::string> present;
  for (const char* region : kRegions) {
    if (h.region_exists(region)) present.insert(region);
  }
  return present;
}

// The default window is 1260 wide: the column starts at 204 and is 1260 - 224 = 1036 wide, so it
// ends at 1240, 20 short of the right edge.
TEST(WindowPages, EachPageShowsItsRegionsInColumnOrder) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  const std::set<std::string> list_page = {"ContentHeader", "FilterBar", "BatchBar", "ContentPage"};
  const struct {
    int page;
    std::set<std::string> regions;
  } cases[] = {
      {0, {"ContentHeader", "FilterBar", "BatchBar", "ListStatus", "ContentPage"}},
      {1, list_page},
      {2, list_page},
      {5, list_page},
      {6, {"ContentHeader", "StoragePage"}},
      {7, {"ContentHeader", "HistoryPage"}},
      {8, {"SettingsPage"}},
      {9, list_page},
      {11, list_page},
      {12, {"ContentHeader", "FilterBar", "ListNotice", "BatchBar", "ContentPage"}},
      {13, list_page},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    h.win().set_current_page(c.page);
    h.settle();
    // Exact equality catches a region left over from the previous page as well as a missing one.
    EXPECT_EQ(present_regions(h), c.regions);
    // Present regions stand top to bottom in the fixed order, each below the previous one. The
    // overview's statistics are the first cell of the page, above its table.
    double last_bottom = h.scene_rect(h.item("topBar")).bottom();
    for (const char* region : kRegions) {
      if (!h.region_exists(region)) continue;
      const QRectF rect = h.scene_rect(h.item(region));
      // On the overview ListStatus lies inside the page's area, so both share one top edge. If the
      // statistics start at y = 100, they end at 204; the page must start at 204 - 104 = 100 and
      // its table at 100 + 104 + 14 = 218.
      const bool page_below_statistics = std::string(region) == "ContentPage" && h.region_exists("ListStatus");
      EXPECT_EQ(rect.top(), page_below_statistics ? last_bottom - 104 : last_bottom + 14) << region;
      EXPECT_EQ(rect.left(), 204) << region;
      EXPECT_EQ(rect.width(), 1260 - 224) << region;
      if (page_below_statistics) EXPECT_EQ(h.scene_rect(h.item("ContentTable")).top(), rect.top() + 104 + 14);
      // QRectF's bottom is exactly top plus height, so the 14 gap can be compared without a
      // one-pixel correction.
      last_bottom = rect.bottom();
    }
  }
}

TEST(WindowPages, OpensOnTheWorldsPageWithItsEntryHighlighted) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  EXPECT_EQ(h.win().current_page(), ui::Page::Worlds);
  QQuickItem* header = h.region_item("ContentHeader");
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(find_item(header, "pageTitle")->property("text").toString(), QStringLiteral("全部存档"));
  QQuickItem* worlds = h.nav_entry(2);
  ASSERT_NE(worlds, nullptr);
  EXPECT_EQ(find_item(worlds, "navPill")->property("color").value<QColor>(), QColor("#263B3C"));
  // An entry that is not current has a fully transparent pill, so alpha 0 is checked rather than a
  // colour.
  EXPECT_EQ(find_item(h.nav_entry(3), "navPill")->property("color").value<QColor>().alpha(), 0);
}

// A click on an entry first sets the page, then raises `page_selected`, whose handler already sees
// the new page; clicking the page already shown raises it again.
TEST(WindowPages, ClickingAnEntrySetsThePageThenRaisesPageSelected) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  std::vector<std::pair<int, int>> calls;  // argument, current_page seen by the handler
  // Recording current_page inside the handler proves the order: were the callback raised before
  // the write, the first pair would be {8, 2} instead of {8, 8}.
  h.win().on_page_selected([&](int page) { calls.emplace_back(page, h.win().current_page()); });

  // The repeated 0 covers a click that leaves current_page unchanged and must still raise the
  // callback, hence five expected pairs.
  for (int page : {8, 6, 12, 0, 0}) {
    SCOPED_TRACE(page);
    h.click(find_item(h.nav_entry(page), "navPill"));
    EXPECT_EQ(h.win().current_page(), page);
  }
  const std::vector<std::pair<int, int>> expected = {{8, 8}, {6, 6}, {12, 12}, {0, 0}, {0, 0}};
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(present_regions(h).count("ListStatus"), 1u);
}

TEST(WindowPages, TheBandsAroundAnEntrysPillDoNotReact) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  int calls = 0;
  h.win().on_page_selected([&](int) { ++calls; });
  QQuickItem* entry = h.nav_entry(4);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->height(), 46);
  EXPECT_EQ(entry->width(), 152);
  // The entry is 46 high, so y = 2 and y = 44 both lie 2 from an edge, in the bands outside the
  // pill. The later click at y = 6 lands on the pill and shows that the same column does react.
  h.click(entry, {76, 2});
  h.click(entry, {76, 44});
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(h.win().current_page(), ui::Page::Worlds);
  h.click(entry, {76, 6});
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(h.win().current_page(), ui::Page::Mods);
}

TEST(WindowPages, HeaderTitleFollowsThePageAndTheSelectorsHideOnStorageAndHistory) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  const struct {
    int page;
    const char* title;
    bool selectors;
  } cases[] = {
      {0, "总览 / 全局搜索", true},
      {1, "游戏版本 / 实际游戏目录", true},
      {3, "全部资源包", true},
      {4, "全部模组", true},
      {5, "全部光影包", true},
      {6, "空间分析", false},
      {7, "清理与备份 / 操作记录", false},
      {9, "全部数据包", true},
      {10, "收藏", true},
      {11, "最近打开", true},
      {12, "重复文件候选", true},
      {13, "清理与备份 / 操作记录", true},
  };
  // Pages 7 and 13 share a title but differ in their selectors, so visibility cannot be derived
  // from the title. Settings has no header and would fail the null check here.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    h.win().set_current_page(c.page);
    h.settle();
    QQuickItem* header = h.region_item("ContentHeader");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(find_item(header, "pageTitle")->property("text").toString(), QString::fromUtf8(c.title));
    EXPECT_EQ(h.region_exists("GameDirFilterSelector"), c.selectors);
    EXPECT_EQ(h.region_exists("SortOrderSelector"), c.selectors);
    if (c.selectors) {
      const QRectF game_dir = h.scene_rect(h.item("GameDirFilterSelector"));
      const QRectF sort = h.scene_rect(h.item("SortOrderSelector"));
      EXPECT_EQ(game_dir.width(), 190);
      EXPECT_EQ(sort.width(), 155);
      // The selectors touch and end at the column's right edge: 1240 - 155 puts the sort selector
      // at 1085, and 1085 - 190 puts the directory selector at 895.
      EXPECT_EQ(game_dir.right(), sort.left());
      EXPECT_EQ(sort.right(), 1260 - 20);
    }
  }
}

// The selectors are one value with their window properties: a choice writes the property, a written
// property moves the selection, and a header made again shows what was chosen before.
TEST(WindowPages, HeaderSelectorsAreLinkedWithTheWindowProperties) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  h.win().set_game_dir_filter_options(
      {QStringLiteral("全部游戏目录"), QStringLiteral("a · /games/a"), QStringLiteral("b · /games/b")});
  h.win().set_game_dir_filter_index(2);
  h.win().set_sort_index(ui::SortOrder::TimeAscending);
  h.settle();
  // Looks the selector up on every call, because the visit to Settings removes the header and a
  // pointer kept from before would be stale.
  auto combo = [&](const char* name) { return h.region_item(name); };
  EXPECT_EQ(combo("GameDirFilterSelector")->property("currentText").toString(), QStringLiteral("b · /games/b"));
  EXPECT_EQ(combo("SortOrderSelector")->property("currentText").toString(), QStringLiteral("时间 ↑"));

  // A replaced option list keeps the window's choice.
  h.win().set_game_dir_filter_options({QStringLiteral("全部游戏目录"), QStringLiteral("a · /games/a"),
                                       QStringLiteral("b · /games/b"), QStringLiteral("c · /games/c")});
  h.settle();
  EXPECT_EQ(combo("GameDirFilterSelector")->property("currentIndex").toInt(), 2);

  // Choosing with the keyboard writes the window property.
  combo("SortOrderSelector")->forceActiveFocus();
  // The key goes to the focused item, so the selector must take focus first. Down moves one option
  // on, to the index 5 expected again at the end.
  h.key(Qt::Key_Down);
  EXPECT_EQ(h.win().sort_index(), ui::SortOrder::Ownership);

  // Settings shows no header, so the selectors are destroyed here and the chosen indices survive
  // only in the window's properties.
  h.win().set_current_page(ui::Page::Settings);
  h.settle();
  h.win().set_current_page(ui::Page::ResourcePacks);
  h.settle();
  EXPECT_EQ(combo("GameDirFilterSelector")->property("currentIndex").toInt(), 2);
  EXPECT_EQ(combo("SortOrderSelector")->property("currentIndex").toInt(), 5);
}

// The special pages take all height left below the top bar and the header.
TEST(WindowPages, SpecialPagesFillTheColumnDownToItsPadding) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  for (const QSize size : {QSize(1260, 790), QSize(1020, 620)}) {
    h.resize(size.width(), size.height());
    const double top_bar = h.scene_rect(h.item("topBar")).height();
    // For the two sizes this gives 790 - 57 = 733 and 620 - 57 = 563.
    const double column_bottom = size.height() - 37 - 20;

    h.win().set_current_page(ui::Page::Settings);
    h.settle();
    const QRectF settings = h.scene_rect(h.item("SettingsPage"));
    // Without a header, the page starts one 14 gap below the top bar, which itself starts at 20.
    EXPECT_EQ(settings.top(), 20 + top_bar + 14);
    EXPECT_EQ(settings.bottom(), column_bottom);

    h.win().set_current_page(ui::Page::Storage);
    h.settle();
    const QRectF header = h.scene_rect(h.item("ContentHeader"));
    const QRectF storage = h.scene_rect(h.item("StoragePage"));
    EXPECT_EQ(header.top(), 20 + top_bar + 14);
    EXPECT_EQ(storage.top(), header.bottom() + 14);
    EXPECT_EQ(storage.bottom(), column_bottom);

    h.win().set_current_page(ui::Page::Overview);
    h.settle();
    // The statistics keep their height of 104 at both window sizes; the stacking test relies on
    // the same number.
    EXPECT_EQ(h.scene_rect(h.item("ListStatus")).height(), 104);
  }
}

TEST(WindowPages, ARegionThatStaysPresentIsKeptAcrossListPages) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  QQuickItem* header = h.region_item("ContentHeader");
  h.win().set_current_page(ui::Page::ResourcePacks);
  h.settle();
  // Comparing pointers shows the same item was kept, not an equal one built again. After Settings
  // the old pointer must not be dereferenced, so only the new lookup is tested.
  EXPECT_EQ(h.region_item("ContentHeader"), header);
  h.win().set_current_page(ui::Page::Settings);
  h.settle();
  EXPECT_EQ(h.region_item("ContentHeader"), nullptr);
}

}  // namespace
}  // namespace larkspan::testing
