// The content page with the real controller: the worlds of a game folder listed by their level names,
// a search that narrows the list, and a favourite that is still there after a restart.
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

#include "index/index.hpp"
#include "index/settings_row.hpp"
#include "support/temp_dir.hpp"
#include "support/testdata.hpp"
#include "ui/shell/running_shell.hpp"
#include "ui/support/index_with_root.hpp"
#include "window/content_rows_model.hpp"
#include "window/window_enums.hpp"

namespace larkspan::ui::shell {
namespace {

QStringList row_titles(const MainWindow& win) {
  QStringList titles;
  const auto* rows = qobject_cast<const ContentRowsModel*>(win.item_rows());
  for (int i = 0; rows != nullptr && i < rows->size(); ++i) titles << rows->row(i)->title;
  titles.sort();
  return titles;
}

bool shows(const MainWindow& win, const QStringList& titles) {
  return QTest::qWaitFor([&] { return row_titles(win) == titles; }, 30000);
}

// Whether the program's start-up refresh ended.
bool scanned(RunningShell& shell) {
  const bool ended = shell.idle_with_status(QStringLiteral("扫描完成："));
  EXPECT_TRUE(ended) << shell.win().status_text().toStdString();
  return ended;
}

TEST(ContentEndToEnd, WorldsAreListedByLevelNameSearchedAndAFavouriteOutlivesARestart) {
  LARKSPAN_REQUIRE_TESTDATA("Querz-NBT/src/test/resources/net/querz/nbt/level.dat", real_level);
  // A game folder of our own (the sample has no saves folder): one world with the real level.dat and
  // one whose level.dat is unreadable, which keeps its folder name.
  testing::TempDir data;
  const std::filesystem::path game = data.path() / "minecraft";
  std::filesystem::create_directories(game / "saves" / "forceblend");
  std::filesystem::create_directories(game / "saves" / "plain_world");
  std::filesystem::copy_file(real_level, game / "saves" / "forceblend" / "level.dat");
  std::ofstream(game / "saves" / "plain_world" / "level.dat").put('x');
  const std::filesystem::path index_path = data.path() / "index.db";
  ASSERT_TRUE(test::write_index_with_root(index_path, game));

  RunningShell shell(index_path);
  ASSERT_TRUE(shell.ok() && scanned(shell));
  MainWindow& win = shell.win();
  ASSERT_EQ(win.current_page(), ui::Page::Worlds);
  ASSERT_TRUE(shows(win, {QStringLiteral("1.18.1-forceblend"), QStringLiteral("plain_world")}))
      << row_titles(win).join(", ").toStdString();

  win.set_search_text(QStringLiteral("force"));
  ASSERT_TRUE(shows(win, {QStringLiteral("1.18.1-forceblend")})) << row_titles(win).join(", ").toStdString();

  // Ticking "收藏" in the detail panel of the world, as the panel does.
  const QString id = qobject_cast<const ContentRowsModel*>(win.item_rows())->row(0)->id;
  win.set_target_item_id(id);
  win.select_item(id);
  EXPECT_EQ(win.detail_title(), QStringLiteral("1.18.1-forceblend"));
  win.set_detail_tags_text(QStringLiteral("creative, 1.18"));
  win.set_detail_favorite(true);
  win.save_annotations();
  ASSERT_TRUE(shows(win, {QStringLiteral("★ 1.18.1-forceblend")})) << row_titles(win).join(", ").toStdString();
  shell.close();

  RunningShell restarted(index_path);
  ASSERT_TRUE(restarted.ok() && scanned(restarted));
  MainWindow& again = restarted.win();
  ASSERT_TRUE(shows(again, {QStringLiteral("plain_world"), QStringLiteral("★ 1.18.1-forceblend")}))
      << row_titles(again).join(", ").toStdString();
  again.set_tag_filter_text(QStringLiteral("CREATIVE"));
  EXPECT_TRUE(shows(again, {QStringLiteral("★ 1.18.1-forceblend")})) << "tags match whole, whatever the case";
}

}  // namespace
}  // namespace larkspan::ui::shell
