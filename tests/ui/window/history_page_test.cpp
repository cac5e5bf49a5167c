// The cleanup-and-backup page on the real QML: the loading and empty-state texts, a long history,
// the three buttons and their callbacks, the restore button's busy rule, and both languages and
// themes.

#include <gtest/gtest.h>

#include "ui/support/qml_warnings.hpp"
#include "ui/support/window_harness.hpp"

namespace larkspan::testing {
namespace {

// Opens the history page in a real window, feeds it text through the window's properties and
// checks what its named parts show, where they lie and which callbacks they raise. The page has to
// be current and settled before its parts can be looked up, so the tests go through the show
// helper first. The history text is plain input from outside the page, which lets the tests stand
// in for the shell with an empty-state sentence or a long generated record list. The number is the
// page's index as the window's current page.
constexpr int kHistoryPage = 7;

// Searches only below the loaded page, so it needs the page to be shown already.
QQuickItem* page_part(WindowHarness& h, const char* name) { return find_item(h.region_item("HistoryPage"), name); }

void show_history_page(WindowHarness& h) {
  h.win().set_current_page(kHistoryPage);
  h.settle();
}

// Builds 30 records of three text lines, with a blank line between them, 120 line breaks in all.
// The index fills each %1 padded to three digits, so record 7 becomes 1700000000007-42-1 and its
// folder World 007.
QString long_history() {
  QStringList blocks;
  for (int i = 0; i < 30; ++i) {
    blocks << QStringLiteral(
                  "\n1700000000%1-42-1 · 备份 · 已完成\n计划源：/games/.minecraft/saves/World %1\n"
                  "计划目标：/backups/World %1.backup-1700000000%1-42-1\n")
                  .arg(i, 3, 10, QLatin1Char('0'));
  }
  return blocks.join(QString());
}

TEST(HistoryPageWindow, ShowsTheLoadingTextThenTheEmptyStateCentredInBothLanguagesAndThemes) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  show_history_page(h);
  ASSERT_NE(h.region_item("HistoryPage"), nullptr);
  // Read before any history is set, so this is the text the page starts with.
  EXPECT_EQ(page_part(h, "historyText")->property("text").toString(), QStringLiteral("正在读取操作记录…"));

  const struct {
    bool english;
    const char* empty;
    const char* restore;
  } languages[] = {
      {false, "尚无文件操作记录。备份可在此页恢复；回收站内容请通过 Windows 回收站还原。", "从目录备份恢复…"},
      {true, "No file operations yet. Restore backups here; use Windows to restore recycled items.", "Restore backup…"},
  };
  // Four rounds on the same page: switching theme or language must update the existing items,
  // without the page being opened again.
  for (const bool light : {false, true}) {
    for (const auto& language : languages) {
      h.win().set_light_theme(light);
      h.text().set_english(language.english);
      h.win().set_history_text(QString::fromUtf8(language.empty));  // as the shell shows it, translated
      h.settle();
      QQuickItem* text = page_part(h, "historyText");
      QQuickItem* area = page_part(h, "historyArea");
      EXPECT_EQ(text->property("text").toString(), QString::fromUtf8(language.empty));
      // Unlike the history text, which the test passes in already translated, this label has to
      // follow the language switch by itself.
      EXPECT_EQ(page_part(h, "restoreBackupButton")->property("text").toString(), QString::fromUtf8(language.restore));
      EXPECT_EQ(text->property("color").value<QColor>(), QColor(light ? "#344557" : "#B6C2D1"));
      // Centres are compared because a short text sits in the middle of the area, while a long one
      // starts at the top.
      EXPECT_NEAR(h.scene_rect(text).center().y(), h.scene_rect(area).center().y(), 1.0);
      h.save_screenshot(std::string("history") + (light ? "-light" : "-dark") + (language.english ? "-en" : "-zh"));
    }
  }
}

TEST(HistoryPageWindow, ALongHistoryStartsAtItsFirstLineAndScrollsVertically) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  show_history_page(h);
  h.win().set_history_text(long_history());
  h.settle();
  QQuickItem* text = page_part(h, "historyText");
  QQuickItem* area = page_part(h, "historyArea");
  // Makes sure the sample really overflows; otherwise the check of the top edge would say nothing
  // about scrolling.
  EXPECT_GT(text->height(), area->height());
  EXPECT_NEAR(h.scene_rect(text).top(), h.scene_rect(area).top(), 1.0);
  // As wide as the area beside its vertical bar: no sideways scrolling, nothing under the bar.
  EXPECT_LE(text->width(), area->property("availableWidth").toReal());
  // The lower bound catches a text that wraps too early: with 900 px available, its width must lie
  // between 884 and 900.
  EXPECT_GE(text->width(), area->property("availableWidth").toReal() - 16);
  // The page fills the content column: 20 from each side of it.
  const QRectF page = h.scene_rect(h.region_item("HistoryPage"));
  EXPECT_EQ(page.width(), h.scene_rect(h.item("HistoryPage")).width());
  EXPECT_GE(area->height(), 50);
  h.save_screenshot("history_records-dark-zh");
}

// The page is created on its loading text and the history arrives later, as the shell shows it.
TEST(HistoryPageWindow, TheHistoryArrivingOnTheShownPageLeavesNoBindingLoop) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  // Created before the page is shown, so that both the page's creation and the later change of
  // text fall within its lifetime.
  QmlWarnings warnings;
  show_history_page(h);
  h.win().set_history_text(long_history());
  h.settle();
  EXPECT_NEAR(h.scene_rect(page_part(h, "historyText")).top(), h.scene_rect(page_part(h, "historyArea")).top(), 1.0);
  // The matching warnings are printed on failure, which names the binding at fault.
  EXPECT_TRUE(warnings.containing(QStringLiteral("Binding loop")).isEmpty())
      << warnings.containing(QStringLiteral("Binding loop")).join('\n').toStdString();
}

TEST(HistoryPageWindow, ButtonsRaiseTheirCallbacksAndRestoreWaitsForTheTask) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  std::vector<std::pair<int, bool>> openings;
  int reloads = 0, folders = 0;
  h.win().on_open_operation_dialog([&](int action, bool selected_only) { openings.emplace_back(action, selected_only); });
  h.win().on_reload_history([&] { ++reloads; });
  h.win().on_open_history_folder([&] { ++folders; });
  show_history_page(h);

  // Only restoring depends on the busy state; reloading and opening the folder must work during a
  // task.
  h.win().set_busy(true);
  h.settle();
  EXPECT_FALSE(page_part(h, "restoreBackupButton")->isEnabled());
  EXPECT_TRUE(page_part(h, "reloadHistoryButton")->isEnabled());
  EXPECT_TRUE(page_part(h, "historyFolderButton")->isEnabled());
  h.click(page_part(h, "restoreBackupButton"));
  h.click(page_part(h, "reloadHistoryButton"));
  h.click(page_part(h, "historyFolderButton"));
  EXPECT_TRUE(openings.empty());
  EXPECT_EQ(reloads, 1);
  EXPECT_EQ(folders, 1);

  h.win().set_busy(false);
  h.settle();
  h.click(page_part(h, "restoreBackupButton"));
  // Exactly one entry: the click made while busy must not have been kept and raised later. The
  // button asks for action 5 and does not limit it to the selection.
  EXPECT_EQ(openings, (std::vector<std::pair<int, bool>>{{5, false}}));

  // The three buttons share the row's width.
  const QRectF row = h.scene_rect(page_part(h, "historyButtons"));
  double widths = 0;
  for (const char* name : {"restoreBackupButton", "reloadHistoryButton", "historyFolderButton"}) {
    widths += page_part(h, name)->width();
  }
  // The sum may differ from the row by 1 px for rounding, which also rules out wider gaps between
  // the buttons.
  EXPECT_NEAR(widths, row.width(), 1.0);
}

}  // namespace
}  // namespace larkspan::testing
