// What the keyboard reaches is seen, and what overflows says so: at the smallest window every control
// Tab reaches on every page and in every dialog lies whole in the visible part of each scrolling area
// around it; a focused button takes Return as a press and a focused box keeps the list's keys; every
// scrolling area shows its bar while its content overflows (and only then) and can be scrolled to its
// end.

#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ui/support/detail_panel_fit.hpp"
#include "ui/support/records_model.hpp"
#include "ui/support/window_harness.hpp"
#include "ui/support/world_rows.hpp"
#include "window/content_rows_model.hpp"
#include "window/window_enums.hpp"

namespace larkspan::testing {
namespace {

// A world's facts as the shell writes them, about 486 px high in the panel.
QString world_facts() {
  // The panel tests need this text to be higher than the room left for the facts. Shortening it
  // would make their scroll bar checks fail; the case where the facts fit puts a short text in its
  // place.
  return QStringLiteral(
      "存档\n\n真实路径\n/home/player/.minecraft/saves/New World\n\n实际游戏目录\n/home/player/.minecraft\n\n归属\n"
      "共享目录 / 根目录文件\n\n版本定义 ID\n未知 / 共享\n\n世界声明的历史版本\n1.20.1\n\n逻辑大小\n12.5 "
      "MiB\n\n最后游玩\n"
      "2024-03-07 09:05\n修改时间\n2024-03-07 09:05\n\n信息来源 / 状态\nlevel.dat 已读取\n\n存档名称\nNew World\n\n"
      "游戏模式\n生存\n\n难度\n普通\n\n种子\n-4172144997902289642");
}

// Fills the rows first, then sets the target id and the selected row together, then the panel's
// texts and launcher state. Tests that choose a page do so before calling this, and one test later
// compares the target id with the value set here.
void show_item(ui::MainWindow& win) {
  show_world_rows(win, 30);
  win.set_target_item_id(QStringLiteral("world:/saves/w1"));
  win.set_selected_row(1);
  win.set_detail_title(QStringLiteral("New World"));
  win.set_detail_text(world_facts());
  win.set_launcher_options({QStringLiteral("PCL2 · /opt/pcl/pcl.exe")});
  win.set_launcher_status_title(QStringLiteral("未关联启动脚本"));
  win.set_launcher_status_text(QStringLiteral("可在“设置关联”中绑定版本与启动脚本。"));
  win.set_can_open_launcher(true);
  win.set_can_run_linked_script(true);
  win.set_binding_target_text(QStringLiteral("1.20.1"));
}

// The counts decide whether the settings lists overflow: the overflow test uses 6 sources against
// 3, and 4 launchers against 2. The options get one entry per launcher in the order of the rows,
// so an index means the same launcher in both.
void fill_settings(ui::MainWindow& win, int sources, int launchers) {
  std::vector<QStringList> source_rows, launcher_rows;
  QStringList options;
  for (int i = 0; i < sources; ++i)
    source_rows.push_back({QStringLiteral("自定义游戏目录"), QStringLiteral("/games/pack %1").arg(i)});
  for (int i = 0; i < launchers; ++i) {
    launcher_rows.push_back({QStringLiteral("launcher-%1").arg(i), "PCL2", QStringLiteral("/opt/pcl%1/pcl.exe").arg(i)});
    options << QStringLiteral("PCL2 · /opt/pcl%1/pcl.exe").arg(i);
  }
  win.set_source_rows(records_model({"kind", "path"}, source_rows));
  win.set_launcher_rows(records_model({"id", "label", "path"}, launcher_rows));
  win.set_launcher_options(options);
}

// Entries are parted by a blank line, so `count` entries make 2 * count - 1 lines before wrapping:
// 100 give 199, 1 gives a single line, and 0 gives an empty string.
QString issues(int count) {
  QStringList list;
  for (int i = 0; i < count; ++i) {
    list << QStringLiteral("无法读取目录：/home/player/.minecraft/saves/A rather long world name %1/region/r.0.0.mca")
                .arg(i);
  }
  return list.join(QStringLiteral("\n\n"));
}

// The test goes by class name and includes derived classes, so list views count as scrolling areas
// too, and no private Qt header is needed.
bool is_scrolling_area(const QQuickItem* item) { return item->inherits("QQuickFlickable"); }

// The scrolling areas around `item` whose visible part does not hold it whole, by name.
std::vector<std::string> areas_hiding(const QQuickItem* item) {
  std::vector<std::string> hiding;
  const QRectF rect = WindowHarness::scene_rect(item);
  // The walk goes on past the nearest area, because an item can be in view within its list while
  // the page around that list has scrolled it away. It starts at the parent, so a focused area is
  // not measured against itself.
  for (const QQuickItem* area = item->parentItem(); area != nullptr; area = area->parentItem()) {
    if (!is_scrolling_area(area)) continue;
    const QRectF seen = WindowHarness::scene_rect(area);
    // Only the upper and lower edges are compared, with half a pixel allowed for rounding. In an
    // area from 100 to 300, an item starting at 99.6 counts as seen and one starting at 99.4 as
    // hidden. An item clearly higher than the area is always reported.
    if (rect.top() < seen.top() - 0.5 || rect.bottom() > seen.bottom() + 0.5) {
      // The flickable inside a scroll view may have no name of its own, so the nearest named
      // ancestor stands for it in the failure message.
      const QQuickItem* named = area;
      while (named != nullptr && named->objectName().isEmpty()) named = named->parentItem();
      hiding.push_back(named ? named->objectName().toStdString() : "?");
    }
  }
  return hiding;
}

std::string name_of(const QQuickItem* item) {
  for (; item != nullptr; item = item->parentItem()) {
    if (!item->objectName().isEmpty()) return item->objectName().toStdString();
  }
  return "?";
}

// Presses Tab `presses` times; after each press the focused control is seen whole. The number of
// distinct controls reached.
std::size_t walk_tab(WindowHarness& h, int presses, const std::string& where) {
  // Controls are told apart by address, so going round again adds nothing: 45 presses over a ring
  // of three controls give 3. A press that leaves no item focused is neither counted nor checked.
  std::vector<const QQuickItem*> reached;
  for (int i = 0; i < presses; ++i) {
    h.key(Qt::Key_Tab);
    const QQuickItem* focused = h.window().activeFocusItem();
    if (focused == nullptr) continue;
    if (std::find(reached.begin(), reached.end(), focused) == reached.end()) reached.push_back(focused);
    const std::vector<std::string> hiding = areas_hiding(focused);
    // The streamed message is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(hiding.empty()) << where << ": Tab " << i << " focused " << name_of(focused) << " outside "
                                << hiding.front();
    if (!hiding.empty()) h.save_screenshot("focus-hidden-" + where);
  }
  return reached.size();
}

// One window is kept for all pages and dialogs, so each step has to restore what the next one
// relies on: the pages clear the target item, and the dialogs are closed again.
TEST(FocusSeen, TabOnEveryPageAndInEveryDialogKeepsTheFocusedControlInView) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  h.resize(1020, 620);
  fill_settings(h.win(), 6, 4);
  h.win().set_launcher_root_options({QStringLiteral("/home/u/.minecraft")});
  // The issues are set before the walks, so the issues dialog has far more text than fits when its
  // turn comes.
  h.win().set_issues_text(issues(100));
  h.win().set_issue_count(100);
  for (int page = 0; page < 13; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    h.win().set_current_page(page);
    h.settle();
    show_item(h.win());
    h.settle();
    // Each walk starts from the same item rather than from wherever the walk on the page before
    // ended.
    h.item("keyScope")->forceActiveFocus();
    // The lower limit keeps the test from passing emptily: if Tab reached nothing, no control
    // would be checked and none would be found hidden.
    EXPECT_GE(walk_tab(h, 45, "page-" + std::to_string(page)), 3u);
    h.win().set_target_item_id(QString());
  }
  // The dialogs are opened over the worlds page with an item shown again, because the loop above
  // cleared the target on its last page.
  h.win().set_current_page(ui::Page::Worlds);
  show_item(h.win());
  h.settle();
  const struct {
    // `name` goes into the trace and the screenshot file, so it must differ between rows. `close`
    // undoes the flag that `open` set; a dialog left open would still be there during the next
    // walk.
    const char* name;
    std::function<void(ui::MainWindow&)> open;
    std::function<void(ui::MainWindow&)> close;
  } dialogs[] = {
      {"rename",
       [](ui::MainWindow& w) {
         w.set_operation_action(ui::OperationAction::Rename);
         w.set_operation_dialog_open(true);
       },
       [](ui::MainWindow& w) { w.set_operation_dialog_open(false); }},
      {"backup",
       [](ui::MainWindow& w) {
         w.set_operation_action(ui::OperationAction::Backup);
         w.set_operation_dialog_open(true);
       },
       [](ui::MainWindow& w) { w.set_operation_dialog_open(false); }},
      {"recycle",
       [](ui::MainWindow& w) {
         w.set_operation_action(ui::OperationAction::Recycle);
         w.set_operation_dialog_open(true);
       },
       [](ui::MainWindow& w) { w.set_operation_dialog_open(false); }},
      {"restore",
       [](ui::MainWindow& w) {
         w.set_operation_action(ui::OperationAction::Restore);
         w.set_operation_dialog_open(true);
       },
       [](ui::MainWindow& w) { w.set_operation_dialog_open(false); }},
      {"binding", [](ui::MainWindow& w) { w.set_binding_dialog_open(true); },
       [](ui::MainWindow& w) { w.set_binding_dialog_open(false); }},
      {"launcher", [](ui::MainWindow& w) { w.set_launcher_dialog_open(true); },
       [](ui::MainWindow& w) { w.set_launcher_dialog_open(false); }},
      {"about", [](ui::MainWindow& w) { w.set_about_open(true); }, [](ui::MainWindow& w) { w.set_about_open(false); }},
      {"issues", [](ui::MainWindow& w) { w.set_issues_open(true); }, [](ui::MainWindow& w) { w.set_issues_open(false); }},
  };
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d.name);
    d.open(h.win());
    h.settle();
    EXPECT_GE(walk_tab(h, 16, std::string("dialog-") + d.name), 2u);
    d.close(h.win());
    h.settle();
  }
}

// The settings page at the smallest window: the controls below the edge are reached by Tab and shown.
TEST(FocusSeen, TheSettingsPageScrollsToItsLowestControls) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  h.resize(1020, 620);
  fill_settings(h.win(), 2, 1);
  h.win().set_current_page(ui::Page::Settings);
  h.settle();
  QQuickItem* button = h.item("setDefaultLauncherButton");
  ASSERT_NE(button, nullptr);
  // The focus is given straight to the lowest button instead of through a row of Tab presses, but
  // with the reason a Tab press carries, so the controls treat it as keyboard focus.
  button->forceActiveFocus(Qt::TabFocusReason);
  h.settle();
  EXPECT_TRUE(areas_hiding(button).empty());
  h.save_screenshot("settings-focus-lowest-1020");
  // Back to the first control: the page goes back up.
  QQuickItem* first = h.item("languageSelector");
  // The way back uses the reason of Shift+Tab. It shows that the page also scrolls upwards; a page
  // that followed the focus only downwards would leave this selector above the visible part.
  first->forceActiveFocus(Qt::BacktabFocusReason);
  h.settle();
  EXPECT_TRUE(areas_hiding(first).empty());
}

TEST(FocusSeen, AFocusedButtonTakesReturnAndAFocusedBoxKeepsTheListKeys) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  show_item(h.win());
  h.settle();
  // All handlers write into one list, so the checks see the order and number of calls, and also a
  // key that went to the item list as "key ..." when the focused control should have had it.
  std::vector<std::string> calls;
  h.win().on_copy_path([&] { calls.push_back("copy path"); });
  h.win().on_show_in_explorer([&] { calls.push_back("reveal"); });
  h.win().on_item_key_action([&](int code) { calls.push_back("key " + std::to_string(code)); });
  h.win().on_save_annotations([&] { calls.push_back("save"); });
  QQuickItem* copy = h.item("copy_path_button");
  copy->forceActiveFocus(Qt::TabFocusReason);
  h.key(Qt::Key_Return);
  h.key(Qt::Key_Enter);
  h.key(Qt::Key_Space);
  h.key(Qt::Key_Down);
  // Four keys give three calls: Return, Enter and Space each press the button, while Down neither
  // presses it nor reaches the item list as a key action.
  EXPECT_EQ(calls, (std::vector<std::string>{"copy path", "copy path", "copy path"}));
  calls.clear();
  QQuickItem* favourite = h.item("favorite_check");
  favourite->forceActiveFocus(Qt::TabFocusReason);
  for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Return, Qt::Key_Delete}) h.key(key);
  EXPECT_TRUE(calls.empty()) << calls.front();
  // The arrow keys must not have moved the list to another world while the box held the focus.
  EXPECT_EQ(h.win().target_item_id(), QStringLiteral("world:/saves/w1"));
  // Space is the check box's own key: it toggles the box and raises one save.
  h.key(Qt::Key_Space);
  EXPECT_EQ(calls, std::vector<std::string>{"save"});
  EXPECT_TRUE(h.win().detail_favorite());
}

// The vertical scroll bar among an area's descendants.
// The area's own vertical scroll bar: the nearest one, not one of a list inside it.
QQuickItem* vertical_bar(QQuickItem* area) {
  if (area == nullptr) return nullptr;
  // The search goes level by level, so a bar close to the area is met before one deeper down. On
  // the settings page, which holds lists with bars of their own, going down one branch first could
  // return a list's bar. A null area gives null, and bar_shows takes that as not shown.
  std::vector<QQuickItem*> level{area};
  while (!level.empty()) {
    std::vector<QQuickItem*> next;
    for (QQuickItem* item : level) {
      for (QQuickItem* child : item->childItems()) {
        if (child->inherits("QQuickScrollBar") && child->property("orientation").toInt() == Qt::Vertical) return child;
        next.push_back(child);
      }
    }
    level = std::move(next);
  }
  return nullptr;
}

bool bar_shows(QQuickItem* bar) {
  if (bar == nullptr || !bar->isVisible()) return false;
  // A bar can count as visible while its handle is hidden or faded out, so the handle is checked
  // as well. A bar that was not found counts as not shown.
  auto* handle = bar->property("contentItem").value<QQuickItem*>();
  return handle != nullptr && handle->isVisible() && handle->opacity() > 0;
}

// The flickable of an area (a scroll view's own, or the area itself).
QQuickItem* flickable_of(QQuickItem* area) {
  // The area is tested before its children, so the outermost flickable of a branch is returned and
  // not one of a list within it. Null means there is none.
  if (is_scrolling_area(area)) return area;
  for (QQuickItem* child : area->childItems()) {
    if (QQuickItem* found = flickable_of(child)) return found;
  }
  return nullptr;
}

// Drags the area's bar handle with the mouse down to the bar's end; whether the area then shows its end.
bool drag_to_end(WindowHarness& h, QQuickItem* area) {
  QQuickItem* flick = flickable_of(area);
  QQuickItem* bar = vertical_bar(area);
  if (flick == nullptr || bar == nullptr) return false;
  auto* handle = bar->property("contentItem").value<QQuickItem*>();
  const QPoint from = handle->mapToScene({handle->width() / 2, handle->height() / 2}).toPoint();
  // The drag ends 40 px below the bar, so the handle meets its stop wherever it was grabbed.
  const QPoint to(from.x(), static_cast<int>(WindowHarness::scene_rect(bar).bottom()) + 40);
  QTest::mousePress(&h.window(), Qt::LeftButton, {}, from);
  // The way is cut into ten moves, as a hand would make it: from y 100 to y 600 the pointer passes
  // 150, 200 and so on up to 600.
  for (int i = 1; i <= 10; ++i) QTest::mouseMove(&h.window(), from + (to - from) * i / 10);
  QTest::mouseRelease(&h.window(), Qt::LeftButton, {}, to);
  h.settle();
  // The furthest scroll position is the content's height less the visible height: 1000 px of
  // content in a 400 px area ends at 600. The origin is added because a list view may move it away
  // from 0 while it estimates row heights.
  const double end = flick->property("contentHeight").toDouble() + flick->property("originY").toDouble() -
                     flick->height();
  return std::abs(flick->property("contentY").toDouble() - end) < 1.0;
}

// Each area is tried both overflowing and fitting, so a bar that always shows fails one half and a
// bar that never shows fails the other.
TEST(Overflow, EveryScrollingAreaShowsItsBarWhileItOverflowsAndReachesItsEnd) {
  struct Case {
    const char* name;
    const char* area;
    std::function<void(WindowHarness&, bool)> fill;  // true: more than fits
  };
  const Case cases[] = {
      {"settings page", "settingsPage",
       [](WindowHarness& h, bool overflow) {
         // The rows are the same in both halves here; the window size alone decides whether the
         // page overflows.
         overflow ? h.resize(1020, 620) : h.resize(1260, 900);
         fill_settings(h.win(), 2, 1);
         h.win().set_current_page(ui::Page::Settings);
       }},
      {"source list", "sourceList",
       [](WindowHarness& h, bool overflow) {
         // The window is the same in both halves, so the number of rows alone decides whether the
         // list overflows. The launcher case below works the same way.
         h.resize(1260, 1000);
         fill_settings(h.win(), overflow ? 6 : 3, 1);
         h.win().set_current_page(ui::Page::Settings);
       }},
      {"launcher list", "launcherList",
       [](WindowHarness& h, bool overflow) {
         h.resize(1260, 1000);
         fill_settings(h.win(), 1, overflow ? 4 : 2);
         h.win().set_current_page(ui::Page::Settings);
       }},
      {"issues dialog", "issueArea",
       [](WindowHarness& h, bool overflow) {
         h.win().set_issues_text(issues(overflow ? 100 : 1));
         h.win().set_issues_open(true);
       }},
      {"detail panel facts", "details_view",
       [](WindowHarness& h, bool overflow) {
         h.resize(1260, overflow ? 790 : 1300);
         h.win().set_current_page(ui::Page::Worlds);
         show_item(h.win());
         // The short text has to come after show_item, which writes the long facts and would
         // overwrite it.
         if (!overflow) h.win().set_detail_text(QStringLiteral("存档\n\n真实路径\n/saves/w1"));
       }},
      {"detail panel in a low window", "detailScroller",
       [](WindowHarness& h, bool overflow) {
         // The minimum height is lifted first, so that it cannot hold the window above the 520 px
         // asked for.
         h.window().setMinimumHeight(0);
         overflow ? h.resize(1260, 520) : h.resize(1920, 1080);
         h.win().set_current_page(ui::Page::Worlds);
         show_item(h.win());
       }},
  };
  for (const Case& c : cases) {
    for (const bool overflow : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (overflow ? " overflowing" : " fitting"));
      WindowHarness h;
      ASSERT_TRUE(h.loaded());
      c.fill(h, overflow);
      h.settle();
      QQuickItem* area = h.item(c.area);
      ASSERT_NE(area, nullptr);
      EXPECT_EQ(bar_shows(vertical_bar(area)), overflow);
      // An area that fits has no bar to drag, so the rest is for the overflowing half.
      if (!overflow) continue;
      h.save_screenshot(std::string("overflow-") + c.area);
      EXPECT_TRUE(drag_to_end(h, area)) << "the end is reached";
      h.save_screenshot(std::string("overflow-end-") + c.area);
    }
  }
}

// On the worlds page and the overview, the controls of the detail panel come first: the facts take
// what the controls leave, at least 50 px; below that the buttons, fields and rows shrink in equal
// shares down to 32 px while texts keep their height. Where the panel holds every child at its least
// every control is in view without scrolling; a lower panel scrolls as a whole.
TEST(DetailPanelFit, TheControlsAreInViewWheneverThePanelHoldsThem) {
  const struct {
    int width, height, page;
    bool holds;  // the panel is high enough for every child at its least and 50 px of facts
  } cases[] = {{1260, 790, ui::Page::Worlds, true},
               {1260, 790, ui::Page::Overview, true},
               {1020, 620, ui::Page::Overview, false},
               {1920, 1080, ui::Page::Worlds, true},
               {1920, 1080, ui::Page::Overview, true}};
  for (const auto& c : cases) {
    const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + "-page" + std::to_string(c.page);
    SCOPED_TRACE(name);
    WindowHarness h;
    ASSERT_TRUE(h.loaded());
    h.resize(c.width, c.height);
    h.win().set_current_page(c.page);
    show_item(h.win());
    h.settle();
    h.save_screenshot("detail-controls-" + name);
    QQuickItem* scroller = h.item("detailScroller");
    ASSERT_NE(scroller, nullptr);
    // This comes to 128 px, the room that no child takes. It goes into both sums below, so a
    // change to the panel's margins or gaps must be followed here.
    const double spacing = 2 * 14 + 10 * 10;
    // `least` is the smallest height at which the panel holds everything: the header, 50 px of
    // facts, 32 px for every shrinking row and the texts at their natural height. `others` adds up
    // the heights actually laid out, without the facts.
    double least = spacing + h.item("header_row")->height() + 50 + 32 * std::size(kDetailShrinking);
    double others = spacing + h.item("header_row")->height();
    for (const char* text : kDetailTexts) {
      least += h.item(text)->implicitHeight();
      others += h.item(text)->height();
      EXPECT_NEAR(h.item(text)->height(), h.item(text)->implicitHeight(), 0.5) << text << " keeps its height";
    }
    // The first row is the measure for the others. A pixel of difference is allowed because a
    // height shared out in whole pixels cannot always be split evenly.
    const double first = h.item(kDetailShrinking[0])->height();
    for (const char* row : kDetailShrinking) {
      others += h.item(row)->height();
      EXPECT_NEAR(h.item(row)->height(), first, 1.0) << row << " shrinks in an equal share (whole pixels)";
      EXPECT_GE(h.item(row)->height(), 32);
    }
    // Checks the table against the measured layout. If a new row or a longer text raises the least
    // height above the panel, the case fails here with both numbers; a panel exactly as high as
    // the least still counts as holding.
    EXPECT_EQ(scroller->height() >= least, c.holds) << "panel " << scroller->height() << ", least " << least;
    QQuickItem* facts = h.item("details_view");
    EXPECT_EQ(scroller->property("contentY").toDouble(), 0);
    // In a panel that is too low, both the facts and the rows must be at their limits, 50 and 32
    // px, before the panel may scroll. The controls are then not all in view, so the checks below
    // do not apply.
    if (!c.holds) {
      EXPECT_EQ(facts->height(), 50);
      EXPECT_EQ(first, 32);
      EXPECT_TRUE(bar_shows(vertical_bar(scroller))) << "the panel says it scrolls";
      continue;
    }
    const FindItem find = [&](const char* name) { return h.item(name); };
    expect_detail_controls_in_view(find, scroller);
    EXPECT_GE(facts->height(), 50);
    // With a panel of 700 px and 560 px taken by the others, the facts must be 140 px high: no gap
    // is left over and nothing overlaps.
    EXPECT_NEAR(facts->height(), scroller->height() - others, 0.5) << "the facts take the rest";
    EXPECT_FALSE(bar_shows(vertical_bar(scroller)));
    // Here the facts scroll within their own area while the panel around them stands still, so
    // exactly one of the two bars shows.
    EXPECT_TRUE(bar_shows(vertical_bar(facts))) << "a world's facts are longer than the rest";
  }
}

}  // namespace
}  // namespace larkspan::testing
