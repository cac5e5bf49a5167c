// The About and issues dialogs: opening by their flags, what they show, their buttons, the cover that
// keeps pointer input from the window beneath, and their stacking.

#include <gtest/gtest.h>

#include <QPointer>

#include "ui/support/window_harness.hpp"
#include "version/version.hpp"
#include "window/window_enums.hpp"

namespace larkspan::testing {
namespace {

TEST(WindowDialogs, AboutShowsTheProductAndExportsTheLicencesWithoutClosing) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  int exports = 0;
  h.win().on_export_licenses([&] { ++exports; });
  EXPECT_FALSE(h.region_exists("AboutDialog"));
  h.win().set_about_open(true);
  h.settle();
  QQuickItem* about = h.region_item("AboutDialog");
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(h.scene_rect(h.item("aboutCover")), QRectF(0, 0, 1260, 790));
  EXPECT_EQ(h.scene_rect(find_item(about, "aboutCard")), QRectF(410, 200, 440, 390));
  EXPECT_EQ(find_item(about, "aboutProduct")->property("text").toString(),
            QString::fromUtf8("Larkspan " + std::string(program_version())));
  EXPECT_EQ(find_item(about, "aboutSubtitle")->property("text").toString(), QStringLiteral("本地内容与安全文件管理"));
  h.save_screenshot("about-dark-zh");

  QQuickItem* export_button = find_item(about, "exportLicensesButton");
  h.click(export_button);
  h.click(export_button);
  EXPECT_EQ(exports, 2);
  EXPECT_TRUE(h.win().about_open());

  h.click(find_item(about, "aboutCloseButton"));
  EXPECT_FALSE(h.win().about_open());
  EXPECT_FALSE(h.region_exists("AboutDialog"));
}

// The card keeps its size and stays centred, also in a window lower than the card.
TEST(WindowDialogs, AboutCardStaysCentredWhenTheWindowChanges) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  h.win().set_about_open(true);
  h.resize(1020, 620);
  QQuickItem* about = h.region_item("AboutDialog");
  EXPECT_EQ(h.scene_rect(h.item("aboutCover")), QRectF(0, 0, 1020, 620));
  EXPECT_EQ(h.scene_rect(find_item(about, "aboutCard")), QRectF(290, 115, 440, 390));
}

// Presses outside the card reach nothing beneath: the sidebar entry under the pointer is not chosen.
TEST(WindowDialogs, TheCoverKeepsClicksFromTheWindowBeneath) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  int pages = 0, refreshes = 0;
  h.win().on_page_selected([&](int) { ++pages; });
  h.win().on_refresh([&] { ++refreshes; });
  h.win().set_about_open(true);
  h.settle();
  h.click_at({60, 115});  // the "总览" entry
  h.click(h.item("refreshButton"));
  EXPECT_EQ(pages, 0);
  EXPECT_EQ(refreshes, 0);
  EXPECT_EQ(h.win().current_page(), ui::Page::Worlds);
  EXPECT_TRUE(h.win().about_open());
}

TEST(WindowDialogs, IssuesButtonOpensTheDialogWithTheIssueTextAsItIs) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  const QString issues = QStringLiteral("无法读取目录：/home/u/.minecraft/saves/<b>世界</b>\n\n监控失败：/mnt/x");
  h.win().set_issues_text(issues);
  h.win().set_issue_count(2);
  h.settle();
  h.click(h.region_item("IssuesButton"));
  EXPECT_TRUE(h.win().issues_open());
  QQuickItem* dialog = h.region_item("IssuesDialog");
  ASSERT_NE(dialog, nullptr);
  QQuickItem* text = find_item(dialog, "issuesText");
  EXPECT_EQ(text->property("text").toString(), issues);
  // Shown as plain text: the markup is drawn as characters, so the line is longer than its words.
  EXPECT_EQ(text->property("lineCount").toInt(), 3);
  EXPECT_EQ(h.scene_rect(find_item(dialog, "issuesCard")), QRectF(60, 50, 1260 - 120, 790 - 100));
  h.save_screenshot("worlds-dark-zh-issues-dialog");

  // An issue that arrives while the dialog is open shows at once.
  h.win().set_issues_text(issues + QStringLiteral("\n\n新问题"));
  h.settle();
  EXPECT_EQ(text->property("lineCount").toInt(), 5);

  h.click(find_item(dialog, "issuesCloseButton"));
  EXPECT_FALSE(h.win().issues_open());
  EXPECT_TRUE(h.region_exists("IssuesButton"));
}

// "清空" raises `clear_issues` first and then closes the dialog; once the handler has emptied the
// list, the issues button is gone too.
TEST(WindowDialogs, ClearingTheIssuesClosesTheDialogAndDropsTheButton) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  bool open_while_clearing = false;
  h.win().on_clear_issues([&] {
    open_while_clearing = h.win().issues_open();
    h.win().set_issue_count(0);
    h.win().set_issues_text(QString());
  });
  h.win().set_issue_count(1);
  h.win().set_issues_text(QStringLiteral("问题"));
  h.win().set_issues_open(true);
  h.settle();
  h.click(find_item(h.region_item("IssuesDialog"), "clearIssuesButton"));
  EXPECT_TRUE(open_while_clearing);
  EXPECT_FALSE(h.win().issues_open());
  EXPECT_FALSE(h.region_exists("IssuesDialog"));
  EXPECT_FALSE(h.region_exists("IssuesButton"));
}

TEST(WindowDialogs, IssuesCardFollowsTheWindowSize) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  h.win().set_issues_open(true);
  h.resize(1020, 620);
  QQuickItem* dialog = h.region_item("IssuesDialog");
  EXPECT_EQ(h.scene_rect(find_item(dialog, "issuesCard")), QRectF(60, 50, 900, 520));
  // The lines end where the scroll bar stands when the issues overflow.
  double bar_width = -1;
  for (QQuickItem* bar : find_item(dialog, "issueArea")->findChildren<QQuickItem*>()) {
    if (bar->inherits("QQuickScrollBar") && bar->property("orientation").toInt() == Qt::Vertical)
      bar_width = bar->width();
  }
  ASSERT_GT(bar_width, 0);
  EXPECT_EQ(find_item(dialog, "issuesText")->width(), 856 - bar_width);
  const QRectF clear = h.scene_rect(find_item(dialog, "clearIssuesButton"));
  const QRectF close = h.scene_rect(find_item(dialog, "issuesCloseButton"));
  EXPECT_EQ(clear.width(), close.width());
  EXPECT_EQ(clear.right(), close.left());
  EXPECT_EQ(clear.width() + close.width(), 856);
}

// A later dialog lies above an earlier one: with both open, the click lands on the issues dialog.
TEST(WindowDialogs, TheIssuesDialogCoversTheAboutDialog) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  int exports = 0;
  h.win().on_export_licenses([&] { ++exports; });
  h.win().set_about_open(true);
  h.win().set_issues_open(true);
  h.settle();
  ASSERT_TRUE(h.region_exists("AboutDialog"));
  QQuickItem* export_button = find_item(h.region_item("AboutDialog"), "exportLicensesButton");
  h.click(export_button);
  EXPECT_EQ(exports, 0);
  h.click(find_item(h.region_item("IssuesDialog"), "issuesCloseButton"));
  EXPECT_FALSE(h.win().issues_open());
  EXPECT_TRUE(h.win().about_open());
  h.click(export_button);
  EXPECT_EQ(exports, 1);
}

TEST(WindowDialogs, ADialogOpenedAgainIsANewInstance) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  h.win().set_about_open(true);
  h.settle();
  QPointer<QQuickItem> first = h.region_item("AboutDialog");
  h.win().set_about_open(false);
  h.settle();
  EXPECT_TRUE(first.isNull());
  h.win().set_about_open(true);
  h.settle();
  EXPECT_NE(h.region_item("AboutDialog"), nullptr);
}

}  // namespace
}  // namespace larkspan::testing
