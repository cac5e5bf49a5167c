// The whole program on a data folder whose settings or index were damaged: the window works, says
// what happened once, and lists nothing of sources it no longer knows.
#include <QTest>

#include <gtest/gtest.h>

#include "index/index.hpp"
#include "index/item_query.hpp"
#include "records/settings.hpp"
#include "scanner/refresh_index.hpp"
#include "shell/application_shell.hpp"
#include "shell/data_dir.hpp"
#include "support/temp_dir.hpp"
#include "ui/shell/running_shell.hpp"

namespace larkspan::ui::shell {
namespace {

namespace fs = std::filesystem;

int occurrences(const QString& text, const QString& piece) { return static_cast<int>(text.count(piece)); }

std::size_t stored_items(const fs::path& index_path) {
  auto index = index::open(index_path);
  if (!index) return static_cast<std::size_t>(-1);
  auto items = index::query_items(*index, index::ItemQuery{});
  return items ? items->size() : static_cast<std::size_t>(-1);
}

TEST(RecoveryEndToEnd, UnreadableSettingsLeaveAWorkingWindowThatSaysSoOnce) {
  testing::TempDir temp;
  const fs::path game = temp.mkdir("game");
  temp.mkdir("game/saves/World A");
  temp.mkdir("game/mods");
  temp.write("game/mods/a.jar", "not a zip");
  const fs::path data = temp.mkdir("data");
  const fs::path index_path = data / "index.db";
  {
    scanner::RefreshJob job;
    job.index_path = index_path;
    job.settings.sources.push_back(records::Source{fs::canonical(game), records::SourceKind::Root, {}});
    ASSERT_TRUE(scanner::refresh_index(job).ok());
    auto index = index::open(index_path);
    ASSERT_TRUE(index.ok());
    ASSERT_TRUE(index->connection()
                    .exec("INSERT INTO settings VALUES(1,'{\"sources\":[') "
                          "ON CONFLICT(id) DO UPDATE SET json=excluded.json")
                    .ok());
  }
  ASSERT_EQ(stored_items(index_path), 3u);

  RunningShell shell(index_path);
  ASSERT_TRUE(shell.ok());
  const QString notice = QStringLiteral("设置无法读取，已改用默认设置；原设置已原样保存在：");
  // The start-up refresh drops the rows of the source the settings no longer hold.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !shell.win().busy() && stored_items(index_path) == 0u; }, 60000));
  QTest::qWait(300);
  EXPECT_FALSE(shell.win().status_text().contains(notice)) << "said twice: " << shell.win().status_text().toStdString();
  // The start-up refresh has ended; the notice is still on show above the status line.
  EXPECT_EQ(occurrences(shell.win().issues_text(), notice), 1) << shell.win().issues_text().toStdString();
  EXPECT_TRUE(shell.win().notice_text().startsWith(notice)) << shell.win().notice_text().toStdString();
  QQuickItem* dismiss = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (dismiss = shell.item("dismissNoticeButton")) != nullptr; }, 5000));
  if (const QByteArray folder = qgetenv("LARKSPAN_SCREENSHOTS"); !folder.isEmpty()) {
    shell.view()->grabWindow().save(QString::fromLocal8Bit(folder) + "/notice-settings-aside.png");
  }

  // F5 still refreshes and says so; the notice is not repeated and stays until dismissed.
  QTest::keyClick(shell.view(), Qt::Key_F5);
  ASSERT_TRUE(shell.idle_with_status(QStringLiteral("扫描完成："))) << shell.win().status_text().toStdString();
  EXPECT_EQ(occurrences(shell.win().issues_text(), notice), 1);
  EXPECT_TRUE(shell.win().notice_text().startsWith(notice));
  dismiss = shell.item("dismissNoticeButton");
  ASSERT_NE(dismiss, nullptr);
  QTest::mouseClick(shell.view(), Qt::LeftButton, {},
                    dismiss->mapToScene({dismiss->width() / 2, dismiss->height() / 2}).toPoint());
  ASSERT_TRUE(QTest::qWaitFor([&] { return shell.win().notice_text().isEmpty(); }, 5000));
  EXPECT_EQ(shell.item("dismissNoticeButton"), nullptr);
}

TEST(RecoveryEndToEnd, ADamagedIndexIsReplacedAndTheWindowSaysWhereTheOldOneIs) {
  testing::TempDir temp;
  const fs::path index_path = temp.write("index.db", std::string(8192, 'j'));
  auto notices = prepare_index(index_path);
  ASSERT_TRUE(notices.ok()) << notices.error().chain();
  ASSERT_EQ(notices->size(), 1u);

  RunningShell shell(index_path, *notices);
  ASSERT_TRUE(shell.ok());
  const QString notice = QString::fromStdString(notices->front());
  ASSERT_TRUE(QTest::qWaitFor([&] { return shell.win().issues_text().contains(notice); }, 60000))
      << shell.win().issues_text().toStdString();
  // Once the start-up refresh has ended the notice is still on show, until the user dismisses it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !shell.win().busy() && shell.win().notice_text() == notice; }, 60000))
      << shell.win().notice_text().toStdString();
  QTest::qWait(500);
  EXPECT_EQ(shell.win().notice_text(), notice);
  EXPECT_FALSE(shell.win().status_text().contains(notice)) << "said twice";
  EXPECT_EQ(occurrences(shell.win().issues_text(), notice), 1);
}

}  // namespace
}  // namespace larkspan::ui::shell
