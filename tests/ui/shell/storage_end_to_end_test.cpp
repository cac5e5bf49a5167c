// The storage page with the real controller on real game files: an analysis of the chosen source
// shows tiles and the six categories, and its summary's total is the files' bytes on disk.
#include <QTest>

#include <gtest/gtest.h>

#include "index/index.hpp"
#include "index/settings_row.hpp"
#include "paths/format.hpp"
#include "support/temp_dir.hpp"
#include "support/testdata.hpp"
#include "ui/shell/running_shell.hpp"
#include "ui/support/index_with_root.hpp"
#include "window/window_enums.hpp"

namespace larkspan::ui::shell {
namespace {

uint64_t bytes_on_disk(const std::filesystem::path& root) {
  uint64_t total = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_regular_file() && !entry.is_symlink()) total += entry.file_size();
  }
  return total;
}

TEST(StorageEndToEnd, AnAnalysisOfRealWorldsShowsTilesCategoriesAndTheirTotal) {
  LARKSPAN_REQUIRE_TESTDATA("PrismLauncher/tests/testdata/WorldSaveParse", game);
  testing::TempDir data;
  const std::filesystem::path index_path = data.path() / "index.db";
  ASSERT_TRUE(test::write_index_with_root(index_path, game));
  RunningShell shell(index_path);
  ASSERT_TRUE(shell.ok());
  MainWindow& win = shell.win();
  ASSERT_TRUE(QTest::qWaitFor([&] { return win.status_text().startsWith(QStringLiteral("扫描完成：")) && !win.busy(); },
                              60000));

  win.set_current_page(ui::Page::Storage);
  ASSERT_GE(win.space_root_options().size(), 2);
  EXPECT_EQ(win.space_root_options().front(), QStringLiteral("全部来源"));
  win.set_space_root_index(1);
  QCoreApplication::processEvents();  // the choice's reaction comes before the user's next click
  win.reanalyze_space();
  EXPECT_EQ(win.space_status_text(), QStringLiteral("正在分析实际目录…"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return win.space_tiles()->rowCount() > 0 && !win.busy(); }, 60000))
      << win.space_status_text().toStdString();

  EXPECT_EQ(win.space_categories()->rowCount(), 6);
  uint64_t analysed = 0;
  {
    auto state = shell.state();
    ASSERT_TRUE(state && (*state)->space_tree);
    analysed = (*state)->space_tree->nodes[0].bytes;
    EXPECT_TRUE((*state)->space_tree->nodes[0].complete);
  }
  EXPECT_EQ(analysed, bytes_on_disk(game));
  const QString total = QString::fromStdString(format::size_text(analysed, true));
  EXPECT_TRUE(win.space_status_text().startsWith(QStringLiteral("逻辑占用 ") + total + QStringLiteral(" / ")))
      << win.space_status_text().toStdString();
}

}  // namespace
}  // namespace larkspan::ui::shell
