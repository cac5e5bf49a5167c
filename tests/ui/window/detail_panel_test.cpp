// The detail panel at the window's smallest and default sizes: every control can be brought into view
// and used, the facts take the height the controls leave and scroll inside themselves, a wheel step
// moves them by lines, and the content page reports the height it needs.

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QStyleHints>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ui/support/window_harness.hpp"
#include "ui/support/world_rows.hpp"
#include "window/content_rows_model.hpp"

namespace larkspan::testing {
namespace {

using ui::ContentRowData;
using ui::ContentRowsModel;

void show_rows(WindowHarness& h, int count) {
  show_world_rows(h.win(), count);
  h.settle();
}

// The facts of a world as the shell writes them: 25 lines.
QString world_facts() {
  return QStringLiteral(
      "存档\n\n真实路径\n/home/player/.minecraft/saves/New World\n\n实际游戏目录\n/home/player/.minecraft\n\n归属\n"
      "共享目录 / 根目录文件\n\n版本定义 ID\n未知 / 共享\n\n世界声明的历史版本\n1.20.1\n\n逻辑大小\n12.5 "
      "MiB\n\n最后游玩\n"
      "2024-03-07 09:05\n修改时间\n2024-03-07 09:05\n\n信息来源 / 状态\nlevel.dat 已读取");
}

// An item shown in the panel with every control enabled and a three-line launcher explanation.
void show_item(WindowHarness& h, const QString& facts) {
  show_rows(h, 3);
  h.win().set_target_item_id(QStringLiteral("world:/saves/w1"));
  h.win().set_detail_title(QStringLiteral("New World"));
  h.win().set_detail_text(facts);
  h.win().set_launcher_options({QStringLiteral("PCL2 · /opt/pcl/pcl.exe")});
  h.win().set_launcher_status_title(QStringLiteral("已关联启动脚本"));
  h.win().set_launcher_status_text(
      QStringLiteral("已绑定启动脚本：/opt/pcl/LatestLaunch.bat\n目标版本：1.20.1\n"
                     "工作目录：/opt/pcl"));
  h.win().set_can_open_launcher(true);
  h.win().set_can_run_linked_script(true);
  h.win().set_binding_target_text(QStringLiteral("1.20.1"));
  h.settle();
}

QQuickItem* panel(WindowHarness& h) { return h.region_item("DetailPanel"); }
QQuickItem* scroller(WindowHarness& h) { return h.item("detailScroller"); }
double scrolled(WindowHarness& h) { return scroller(h)->property("contentY").toDouble(); }

// One notch of the mouse wheel over the panel (over its facts when `facts`); negative turns scroll down.
void wheel(WindowHarness& h, int angle, bool facts = false) {
  const QPointF at = WindowHarness::scene_rect(facts ? h.item("details_view") : panel(h)).center();
  QWheelEvent event(at, h.window().mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  static ulong timestamp = 0;
  timestamp += 1000;
  event.setTimestamp(timestamp);
  QCoreApplication::sendEvent(&h.window(), &event);
  h.settle();
}

double facts_scrolled(WindowHarness& h) { return h.item("details_view")->property("contentY").toDouble(); }

bool inside(const QRectF& outer, const QRectF& inner) {
  return inner.top() >= outer.top() - 0.5 && inner.bottom() <= outer.bottom() + 0.5 &&
         inner.left() >= outer.left() - 0.5 && inner.right() <= outer.right() + 0.5;
}

// What a user sees of the panel: its rectangle, cut by the status bar when it runs under it.
QRectF visible_panel(WindowHarness& h) {
  QRectF rect = WindowHarness::scene_rect(panel(h));
  rect.setBottom(std::min(rect.bottom(), WindowHarness::scene_rect(h.item("statusBar")).top()));
  return rect;
}

// Turns the wheel down until the control lies wholly in the visible panel; false when it never does.
bool scroll_into_view(WindowHarness& h, QQuickItem* control) {
  // Back to the top: the facts first when the wheel is over them, then the panel.
  wheel(h, 120 * 40);
  wheel(h, 120 * 40);
  for (int step = 0; step < 40; ++step) {
    if (inside(visible_panel(h), WindowHarness::scene_rect(control))) return true;
    wheel(h, -120);
  }
  return false;
}

const struct Control {
  const char* name;
  const char* raises;  // the callback a click raises; empty for the field and the selector
} kControls[] = {
    {"close_button", "close"},
    {"reveal_button", "reveal"},
    {"copy_path_button", "copy path"},
    {"favorite_check", "save"},
    {"save_tags_button", "save"},
    {"tags_field", ""},
    {"backup_button", "dialog 3"},
    {"recycle_button", "dialog 4"},
    {"launcher_combo", ""},
    {"run_script_button", "run script"},
    {"open_launcher_button", "open launcher"},
    {"bind_button", "bind"},
    {"copy_target_button", "copy target"},
};

TEST(DetailPanel, EveryControlCanBeScrolledIntoViewAndUsedAtTheSmallestAndTheDefaultSize) {
  const struct {
    int width, height, page;
    const char* title;
  } cases[] = {
      {1260, 790, 2, "New World"},
      {1020, 620, 2, "New World"},
      {1260, 790, 0, "New World"},
      {1020, 620, 0, "A world whose name is long enough to need three lines in the panel header"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " page " + std::to_string(c.page));
    WindowHarness h;
    ASSERT_TRUE(h.loaded());
    std::vector<std::string> calls;
    ui::MainWindow& win = h.win();
    win.on_show_in_explorer([&] { calls.push_back("reveal"); });
    win.on_copy_path([&] { calls.push_back("copy path"); });
    win.on_save_annotations([&] { calls.push_back("save"); });
    win.on_open_operation_dialog([&](int action, bool) { calls.push_back("dialog " + std::to_string(action)); });
    win.on_run_linked_script([&] { calls.push_back("run script"); });
    win.on_open_launcher([&] { calls.push_back("open launcher"); });
    win.on_open_binding_dialog([&] { calls.push_back("bind"); });
    win.on_copy_target_id([&] { calls.push_back("copy target"); });
    h.resize(c.width, c.height);
    win.set_current_page(c.page);
    show_item(h, world_facts());
    win.set_detail_title(QString::fromUtf8(c.title));
    h.settle();
    h.save_screenshot("detail-fit-" + std::to_string(c.width) + "-page" + std::to_string(c.page));

    ASSERT_NE(panel(h), nullptr);
    EXPECT_LE(WindowHarness::scene_rect(panel(h)).bottom(), WindowHarness::scene_rect(h.item("statusBar")).top())
        << "the panel ends above the status bar";
    // The facts keep at least their least height and hold their whole text, scrolling inside.
    EXPECT_GE(h.item("details_view")->height(), 50);
    EXPECT_EQ(h.item("details_view")->property("contentHeight").toDouble(),
              h.item("details_text")->property("implicitHeight").toDouble());

    // Controls are taken from the last to the first, so that each starts from a scrolled panel.
    for (auto it = std::rbegin(kControls); it != std::rend(kControls); ++it) {
      SCOPED_TRACE(it->name);
      QQuickItem* control = h.item(it->name);
      ASSERT_NE(control, nullptr);
      ASSERT_TRUE(scroll_into_view(h, control));
      if (*it->raises == '\0') continue;
      calls.clear();
      h.click(control);
      if (std::string(it->raises) == "close") {
        EXPECT_TRUE(win.target_item_id().isEmpty());
        continue;
      }
      EXPECT_EQ(calls, std::vector<std::string>{it->raises});
    }
  }
}

TEST(DetailPanel, AWheelStepOverTheFactsMovesThemByLines) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  h.resize(1920, 1080);  // a panel whose controls all fit
  show_item(h, world_facts());
  const QFont font = h.item("details_text")->property("font").value<QFont>();
  const double step = QGuiApplication::styleHints()->wheelScrollLines() * QFontMetricsF(font).height();
  QQuickItem* facts = h.item("details_view");
  ASSERT_NE(facts, nullptr);
  ASSERT_EQ(facts_scrolled(h), 0);
  wheel(h, -120, true);
  EXPECT_NEAR(facts_scrolled(h), step, 0.5);
  wheel(h, -240, true);
  EXPECT_NEAR(facts_scrolled(h), 3 * step, 0.5);
  wheel(h, 120, true);
  EXPECT_NEAR(facts_scrolled(h), 2 * step, 0.5);
  EXPECT_EQ(scrolled(h), 0) << "the panel, whose controls all fit, stays";
  // The facts stop at their ends.
  for (int i = 0; i < 60; ++i) wheel(h, -120, true);
  EXPECT_NEAR(facts_scrolled(h), facts->property("contentHeight").toDouble() - facts->height(), 0.5);
  wheel(h, 120 * 60, true);
  EXPECT_EQ(facts_scrolled(h), 0);
}

// A panel lower than its controls and the facts' least height scrolls as a whole, by lines too.
TEST(DetailPanel, APanelLowerThanItsControlsScrollsAsAWhole) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  h.window().setMinimumHeight(0);
  h.resize(1020, 480);
  show_item(h, world_facts());
  EXPECT_EQ(h.item("details_view")->height(), 50);
  const QFont font = h.item("details_text")->property("font").value<QFont>();
  const double step = QGuiApplication::styleHints()->wheelScrollLines() * QFontMetricsF(font).height();
  wheel(h, 120 * 40, true);
  EXPECT_EQ(facts_scrolled(h), 0);
  const double facts_end = h.item("details_view")->property("contentHeight").toDouble() - 50;
  // Over the facts the facts move first; past their end the panel does.
  for (int i = 0; i < 60 && facts_scrolled(h) < facts_end - 0.5; ++i) wheel(h, -120, true);
  EXPECT_EQ(scrolled(h), 0);
  wheel(h, -120, true);
  EXPECT_NEAR(scrolled(h), step, 0.5);
  for (int i = 0; i < 60; ++i) wheel(h, -120);
  EXPECT_NEAR(scrolled(h), scroller(h)->property("contentHeight").toDouble() - scroller(h)->height(), 0.5);
  EXPECT_GE(WindowHarness::scene_rect(h.item("binding_row")).bottom(), 0);
  EXPECT_LE(WindowHarness::scene_rect(h.item("binding_row")).bottom(),
            std::min(WindowHarness::scene_rect(panel(h)).bottom(), WindowHarness::scene_rect(h.item("statusBar")).top()) +
                0.5);
}

// The panel's bar shows while its children run past its edge, never for the padding below them alone:
// a panel lower than the children at their least by at most that padding shows every control and has
// nothing to scroll.
TEST(DetailPanel, ShowsItsBarOnlyWhileItsChildrenRunPastItsEdge) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  h.window().setMinimumHeight(0);
  h.resize(1260, 790);
  show_item(h, world_facts());
  const auto* content = scroller(h)->property("contentItem").value<QQuickItem*>();
  ASSERT_TRUE(content != nullptr && !content->childItems().isEmpty());
  // The children at their least with the padding above and below them.
  const double needs = content->childItems().first()->property("leastHeight").toDouble() + 28;
  const struct {
    double short_by;  // how much lower the panel is than it needs
    bool scrolls;
  } cases[] = {{-20, false}, {0, false}, {10, false}, {13, false}, {16, true}, {40, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE("short by " + std::to_string(c.short_by));
    const int window_height = h.window().height() +
                              static_cast<int>(std::lround(needs - c.short_by - panel(h)->height()));
    h.resize(1260, window_height);
    ASSERT_NEAR(panel(h)->height(), needs - c.short_by, 0.5);
    QQuickItem* bar = h.item("detailScrollBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->isVisible(), c.scrolls);
    EXPECT_EQ(scroller(h)->property("contentHeight").toDouble() > scroller(h)->height(), c.scrolls);
    if (c.scrolls) continue;
    for (const Control& control : kControls) {
      EXPECT_TRUE(inside(visible_panel(h), WindowHarness::scene_rect(h.item(control.name))))
          << control.name << " is out of view";
    }
    wheel(h, -120);
    EXPECT_EQ(scrolled(h), 0) << "nothing to scroll";
  }
}

// Heights of the panel's rows below the facts, and their spacing, the way the panel lays them out.
double rows_below_facts(WindowHarness& h) {
  const char* rows[] = {"location_row",         "favorite_row",       "tags_field", "operation_row", "launcher_combo",
                        "launcher_status_line", "launcher_hint_line", "launch_row", "binding_row"};
  double sum = 0;
  for (const char* row : rows) sum += h.item(row)->height() + 10;
  return sum;
}

TEST(DetailPanel, TheFactsTakeTheHeightTheControlsLeave) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  h.resize(1260, 1300);
  show_item(h, QStringLiteral("存档\n\n真实路径\n/saves/w1"));
  QQuickItem* facts = h.item("details_view");
  ASSERT_NE(scroller(h), nullptr);
  const double panel_height = panel(h)->height();
  EXPECT_DOUBLE_EQ(facts->height(), panel_height - 28 - h.item("header_row")->height() - 10 - rows_below_facts(h));
  EXPECT_DOUBLE_EQ(WindowHarness::scene_rect(h.item("binding_row")).bottom(),
                   WindowHarness::scene_rect(panel(h)).bottom() - 14);
  EXPECT_DOUBLE_EQ(scroller(h)->property("contentHeight").toDouble(), panel_height) << "nothing to scroll";
  wheel(h, -120);
  EXPECT_EQ(scrolled(h), 0);

  // Facts longer than the room they are left: the area keeps its height and scrolls; the panel does not.
  QString long_facts = world_facts();
  for (int i = 0; i < 4; ++i) long_facts += QStringLiteral("\n\n") + world_facts();
  const double facts_height = facts->height();
  h.win().set_detail_text(long_facts);
  h.settle();
  EXPECT_EQ(facts->height(), facts_height);
  EXPECT_EQ(facts->property("contentHeight").toDouble(), h.item("details_text")->property("implicitHeight").toDouble());
  EXPECT_DOUBLE_EQ(scroller(h)->property("contentHeight").toDouble(), panel_height);
}

TEST(ContentPage, ReportsTheHeightItNeeds) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  const auto minimum = [&] { return h.region_item("ContentPage")->property("minimumHeight").toDouble(); };
  show_rows(h, 3);
  EXPECT_EQ(minimum(), 35 + 50) << "the column header over a strip of rows";
  show_rows(h, 0);
  EXPECT_EQ(minimum(), 35 + 50 + 120) << "and the empty state's cell";
  show_item(h, world_facts());
  EXPECT_EQ(minimum(), 14 + 48 + 10 + 50 + 14) << "the panel's header and the first lines of its facts";
  h.win().set_detail_title(QStringLiteral("A world whose name is long enough to need three lines in the panel header"));
  h.settle();
  const double header = h.item("header_row")->height();
  ASSERT_GT(header, 48);
  EXPECT_EQ(minimum(), 14 + header + 10 + 50 + 14);

  // A window lower than the frame allows, as a tiling window manager may force: the page keeps its height.
  h.window().setMinimumHeight(0);
  h.resize(1020, 420);
  EXPECT_GE(h.region_item("ContentPage")->height(), minimum());
}

}  // namespace
}  // namespace larkspan::testing
