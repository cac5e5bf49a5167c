// The window's frame as the user sees it: sizes, the geometry of sidebar, top bar, progress strip and
// status bar, the two task buttons and the issues button of the status bar.

#include <gtest/gtest.h>

#include <string>

#include "ui/support/window_harness.hpp"

namespace larkspan::testing {
namespace {

// Drives a real window through a harness and compares the scene rectangles, properties and
// callback counts it reports with exact numbers. Each test builds its own harness and stops at
// once if the QML did not load, so no state passes between tests. The usual path is to set a
// property or click, let the window settle, then measure. Where a test does not resize, the
// expected numbers come from the preferred size of 1260 x 790. The rectangle helper adds the box's
// name to a failure, since many boxes are compared in a row.
void expect_rect(const QRectF& actual, QRectF expected, const char* what) { EXPECT_EQ(actual, expected) << what; }

TEST(WindowFrame, OpensAtItsPreferredSizeWithItsMinimumAndTitle) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  EXPECT_EQ(h.window().title(), QStringLiteral("Larkspan"));
  EXPECT_EQ(h.window().minimumSize(), QSize(1020, 620));
  // Tests that do not resize build on this size: the progress strip's top of 753 is 790 - 37, and
  // the issues button's right edge is 1260 - 16. A new default size means changing those numbers
  // too.
  EXPECT_EQ(h.window().size(), QSize(1260, 790));
}

// The frame's fixed boxes at the two sizes the window is made for.
TEST(WindowFrame, LaysOutTheFrameAtPreferredAndMinimumSize) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  // The third size is larger than the preferred one and shows that the boxes keep stretching
  // beyond it.
  const struct { int w, h; } sizes[] = {{1260, 790}, {1020, 620}, {1500, 900}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(::testing::Message() << size.w << "x" << size.h);
    h.resize(size.w, size.h);
    // The fixed parts are subtracted from W and H. The 37 at the bottom is the 3 px strip plus the
    // 34 px status bar, so at H = 790 the sidebar ends at 753.
    const double W = size.w, H = size.h;
    expect_rect(h.scene_rect(h.item("sidebar")), {0, 0, 184, H - 37}, "sidebar");
    expect_rect(h.scene_rect(h.item("brandText")), {16, 16, 152, 28}, "brand text");
    expect_rect(h.scene_rect(h.item("sidebarHeader")), {16, 52, 152, 32}, "sidebar header");
    // The list takes the height left between header and footer: at H = 790 it runs from 92 to 707,
    // 8 px above the footer at 715, which itself ends 16 px above the sidebar's end.
    expect_rect(h.scene_rect(h.item("navigationList")), {16, 92, 152, H - 175}, "navigation list");
    expect_rect(h.scene_rect(h.item("sidebarFooter")), {16, H - 75, 152, 22}, "sidebar footer");
    expect_rect(h.scene_rect(h.item("contentColumn")), {184, 0, W - 184, H - 37}, "content column");
    expect_rect(h.scene_rect(h.item("progressStrip")), {0, H - 37, W, 3}, "progress strip");
    expect_rect(h.scene_rect(h.item("statusBar")), {0, H - 34, W, 34}, "status bar");
    const QRectF top = h.scene_rect(h.item("topBar"));
    EXPECT_EQ(top.topLeft(), QPointF(204, 20));
    // The content column less 20 px on both sides: at W = 1260 that is 1076 - 40 = 1036.
    EXPECT_EQ(top.width(), W - 224);
    EXPECT_GE(top.height(), 32);
    const QRectF status = h.scene_rect(h.item("statusText"));
    EXPECT_EQ(status, QRectF(16, H - 34, W - 32, 34));
    h.save_screenshot("worlds-dark-zh-" + std::to_string(size.w) + "x" + std::to_string(size.h));
  }
}

TEST(WindowFrame, SearchFieldStretchesAndTheButtonsFollowIt) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  // The minimum width is the tightest case: the top bar is 1020 - 224 = 796 px wide, and the
  // search field must still keep 160 px of it.
  h.resize(1020, 620);
  const QRectF top = h.scene_rect(h.item("topBar"));
  const QRectF search = h.scene_rect(h.item("searchField"));
  const QRectF refresh = h.scene_rect(h.item("refreshButton"));
  const QRectF cancel = h.scene_rect(h.item("cancelButton"));
  EXPECT_EQ(search.left(), top.left());
  EXPECT_GE(search.width(), 160);
  // Equal edges mean that the three controls touch. Together with the outer edges matching the
  // bar, the search field gets what the two buttons leave.
  EXPECT_EQ(refresh.left(), search.right());
  EXPECT_EQ(cancel.left(), refresh.right());
  EXPECT_EQ(cancel.right(), top.right());
  for (const QRectF& r : {search, refresh, cancel}) {
    EXPECT_EQ(r.top(), top.top());
    EXPECT_EQ(r.height(), top.height());
    EXPECT_GE(r.height(), 32);
  }
}

// Thirteen 46 px entries fit at the preferred height; at the minimum height the list scrolls.
TEST(WindowFrame, NavigationListHoldsThirteenEntriesAndScrollsWhenLow) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  QQuickItem* list = h.item("navigationList");
  EXPECT_EQ(list->property("count").toInt(), 13);
  EXPECT_EQ(list->property("contentHeight").toDouble(), 13 * 46);
  // At the preferred height the list has 790 - 175 = 615 px for 598 px of entries, so a fourteenth
  // entry of 46 px would no longer fit.
  EXPECT_LE(list->property("contentHeight").toDouble(), list->height());
  h.resize(1020, 620);
  EXPECT_GT(list->property("contentHeight").toDouble(), list->height());
  // 620 - 175 = 445, which is less than the 598 px of content.
  EXPECT_EQ(list->height(), 445);
}

TEST(WindowFrame, ProgressFillGrowsFromTheMiddle) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  QQuickItem* fill = h.item("progressFill");
  const struct {
    double fraction;
    QRectF expected;
  } cases[] = {{0.5, {315, 753, 630, 3}}, {1.0, {0, 753, 1260, 3}}, {0.25, {472.5, 753, 315, 3}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fraction);
    h.win().set_progress_fraction(c.fraction);
    h.settle();
    EXPECT_TRUE(fill->isVisible());
    EXPECT_EQ(h.scene_rect(fill), c.expected);
  }
  h.win().set_progress_fraction(0);
  h.settle();
  // Either way of showing no progress passes: a hidden fill, or a visible one of zero width.
  EXPECT_FALSE(fill->isVisible() && fill->width() > 0);
  // The sample lies in the middle of the strip, where even a very small fill would show, so it
  // must have the strip's own background colour.
  EXPECT_EQ(h.pixel({630, 754}), QColor("#26323B"));
}

TEST(WindowFrame, ExactlyOneTaskButtonIsEnabledAndClicksReachTheirCallbacks) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  int refreshes = 0, cancels = 0;
  h.win().on_refresh([&] { ++refreshes; });
  h.win().on_cancel_task([&] { ++cancels; });
  QQuickItem* refresh = h.item("refreshButton");
  QQuickItem* cancel = h.item("cancelButton");
  // A disabled button neither reacts nor raises its callback.
  const struct {
    bool busy;
    int refreshes, cancels;
  } steps[] = {{false, 1, 0}, {true, 1, 1}, {false, 2, 1}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.busy);
    h.win().set_busy(step.busy);
    h.settle();
    EXPECT_EQ(refresh->isEnabled(), !step.busy);
    EXPECT_EQ(cancel->isEnabled(), step.busy);
    h.click(refresh);
    h.click(cancel);
    EXPECT_EQ(refreshes, step.refreshes);
    EXPECT_EQ(cancels, step.cancels);
  }
}

TEST(WindowFrame, TypingInTheSearchFieldWritesTheSearchTextAndRaisesTheEdit) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  int edits = 0;
  h.win().on_search_edited([&] { ++edits; });
  h.click(h.item("searchField"));
  h.type(QStringLiteral("abc"));
  EXPECT_EQ(h.win().search_text(), QStringLiteral("abc"));
  // At least one edit for each typed letter; further notifications are allowed.
  EXPECT_GE(edits, 3);
  // The other direction, from the window's property into the field. Angle brackets must arrive
  // unchanged.
  h.win().set_search_text(QStringLiteral("<b>x</b>"));
  h.settle();
  EXPECT_EQ(h.item("searchField")->property("text").toString(), QStringLiteral("<b>x</b>"));
}

// The issues button appears with the first issue, shows the count and takes its width from the
// status text; it goes again with the last one.
TEST(WindowFrame, IssuesButtonFollowsTheIssueCount) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  QQuickItem* status = h.item("statusText");
  EXPECT_FALSE(h.region_exists("IssuesButton"));
  EXPECT_EQ(status->width(), 1260 - 32);

  const struct {
    int count;
    const char* label;
  } cases[] = {{1, "查看问题 (1)"}, {3, "查看问题 (3)"}, {100, "查看问题 (100)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    h.win().set_issue_count(c.count);
    h.settle();
    ASSERT_TRUE(h.region_exists("IssuesButton"));
    QQuickItem* button = h.region_item("IssuesButton");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->property("text").toString(), QString::fromUtf8(c.label));
    const QRectF rect = h.scene_rect(h.item("IssuesButton"));
    EXPECT_EQ(rect.right(), 1260 - 16);
    EXPECT_EQ(rect.top(), 790 - 34);
    EXPECT_GE(rect.height(), 34);
    EXPECT_GE(rect.width(), 32);
    // The width is taken from the measured button, not fixed, as it depends on the font. A button
    // 100 px wide would leave 1260 - 32 - 10 - 100 = 1118 px, with 10 px being the gap between the
    // two.
    EXPECT_EQ(status->width(), 1260 - 32 - 10 - rect.width());
  }
  h.save_screenshot("worlds-dark-zh-issues");

  h.win().set_issue_count(0);
  h.settle();
  EXPECT_FALSE(h.region_exists("IssuesButton"));
  // The text must get back the gap as well as the button's width: 1228 px again.
  EXPECT_EQ(status->width(), 1260 - 32);
}

// A status line too long for the bar ends in an ellipsis and leaves the issues button its room.
TEST(WindowFrame, LongStatusTextIsCutAndKeepsTheIssuesButton) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  h.win().set_issue_count(7);
  // 400 full-width characters need far more than the 1228 px the text has even without the button.
  h.win().set_status_text(QString(400, QChar(u'长')));
  h.settle();
  QQuickItem* status = h.item("statusText");
  EXPECT_TRUE(status->property("truncated").toBool());
  const QRectF button = h.scene_rect(h.item("IssuesButton"));
  EXPECT_EQ(button.right(), 1260 - 16);
  EXPECT_EQ(h.scene_rect(status).right() + 10, button.left());
}

// The close request asks the shell; a close the shell decides later goes through without asking.
TEST(WindowFrame, ClosingAsksTheShellFirst) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  int asked = 0;
  h.win().on_close_requested([&] {
    ++asked;
    return true;  // keep the window shown
  });
  h.window().close();
  h.settle();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(h.window().isVisible());

  emit h.win().close_now();
  h.settle();
  // The handler would still answer true and keep the window open, so an unchanged count together
  // with a hidden window shows that this path bypasses it.
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(h.window().isVisible());
}

TEST(WindowFrame, OutsideTextsAreShownAsPlainText) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  h.win().set_status_text(QStringLiteral("<img src=x>世界"));
  h.settle();
  QQuickItem* status = h.item("statusText");
  EXPECT_EQ(status->property("text").toString(), QStringLiteral("<img src=x>世界"));
  // The text property returns the raw string even if it is drawn as markup. The drawn width tells
  // the difference: with the tag interpreted, little more than the two last characters would take
  // up room.
  EXPECT_GT(status->property("contentWidth").toDouble(), 60);
}

}  // namespace
}  // namespace larkspan::testing
