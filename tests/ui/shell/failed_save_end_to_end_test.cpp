// A settings save that fails (the index's disk is full) with the real controller: the control the
// user changed shows the stored value again, and a notice in the user's language stays on show
// until it is dismissed; the status line does not say it a second time.
#include <QTest>

#include <gtest/gtest.h>

#include "index/index.hpp"
#include "index/settings_row.hpp"
#include "running_shell.hpp"
#include "support/temp_dir.hpp"
#include "window/window_enums.hpp"

namespace larkspan::ui::shell {
namespace {

// An index whose settings are stored with the language given and which refuses every later write of
// them with the text SQLite gives for a full disk.
void write_index_that_cannot_save(const std::filesystem::path& index_path, bool english) {
  auto index = index::open(index_path);
  ASSERT_TRUE(index.ok()) << index.error().chain();
  records::Settings settings;
  settings.english = english;
  settings.watch_enabled = false;
  ASSERT_TRUE(index::save_settings(index.value(), settings).ok());
  for (const char* when : {"INSERT", "UPDATE"}) {
    const std::string trigger = std::string("CREATE TRIGGER full_disk_") + when + " BEFORE " + when +
                                " ON settings BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END";
    Status made = index->connection().exec(trigger.c_str());
    ASSERT_TRUE(made.ok()) << made.error().chain();
  }
}

void click(RunningShell& shell, QQuickItem* item) {
  QTest::mouseClick(shell.view(), Qt::LeftButton, {},
                    item->mapToScene({item->width() / 2, item->height() / 2}).toPoint());
}

TEST(FailedSaveEndToEnd, TheControlShowsTheSavedValueAndANoticeStaysInTheUsersLanguage) {
  const struct {
    bool english;
    const char* notice;
  } cases[] = {
      {false, "设置未能保存，已显示已保存的值：磁盘已满"},
      {true, "The settings could not be saved; the saved values are shown again: The disk is full"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.english ? "English" : "Chinese");
    testing::TempDir data;
    const std::filesystem::path index_path = data.path() / "index.db";
    write_index_that_cannot_save(index_path, c.english);
    RunningShell shell(index_path);
    ASSERT_TRUE(shell.ok());
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell.win().text_global().english() == c.english && !shell.win().busy(); },
                                20000));
    shell.win().set_current_page(ui::Page::Settings);
    QQuickItem* box = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (box = shell.item("watchSwitch")) != nullptr; }, 5000));
    ASSERT_FALSE(box->property("checked").toBool());

    // Ticked as a click or assistive technology ticks it (the page may lie below the window's edge).
    QMetaObject::invokeMethod(box, "toggleAsClicked");
    const QString notice = QString::fromUtf8(c.notice);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell.win().notice_text() == notice; }, 10000))
        << shell.win().notice_text().toStdString() << " / " << shell.win().status_text().toStdString() << " / "
        << shell.win().issues_text().toStdString();
    EXPECT_FALSE(box->property("checked").toBool()) << "the stored value is shown again";
    EXPECT_FALSE(shell.win().watch_enabled());
    // Said once, in the notice: the status line does not repeat it, in any wording.
    const auto expect_said_once = [&] {
      QTest::qWait(500);
      const QString status = shell.win().status_text();
      for (const char* repeated :
           {"database or disk is full", "磁盘已满", "The disk is full", "操作失败", "Operation failed"}) {
        EXPECT_FALSE(status.contains(QString::fromUtf8(repeated))) << status.toStdString();
      }
    };
    expect_said_once();
    if (const QByteArray folder = qgetenv("LARKSPAN_SCREENSHOTS"); !folder.isEmpty()) {
      shell.view()->grabWindow().save(QString::fromLocal8Bit(folder) +
                                      (c.english ? "/notice-failed-save-en.png" : "/notice-failed-save.png"));
    }

    // The language the user picks cannot be stored either: the stored one comes back.
    shell.win().text_global().set_english(!c.english);
    shell.win().appearance_changed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shell.appearance_pending(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell.win().text_global().english() == c.english; }, 10000));
    EXPECT_EQ(shell.win().notice_text(), notice);
    expect_said_once();

    // A press elsewhere leaves the notice; its own button dismisses it.
    click(shell, shell.item("settingsPage"));
    EXPECT_EQ(shell.win().notice_text(), notice);
    click(shell, shell.item("dismissNoticeButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell.win().notice_text().isEmpty(); }, 5000));
  }
}

}  // namespace
}  // namespace larkspan::ui::shell
