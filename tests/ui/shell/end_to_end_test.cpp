// The whole program on real game files: the window with its QML, the controller and its index in a
// fresh data folder, a source pointing at real worlds. The first refresh runs to its end and shows
// its final text; closing ends everything; the game folder is left exactly as it was.
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "index/index.hpp"
#include "index/settings_row.hpp"
#include "support/temp_dir.hpp"
#include "support/testdata.hpp"
#include "ui/shell/running_shell.hpp"
#include "ui/support/index_with_root.hpp"
#include "window/window_enums.hpp"

namespace larkspan::ui::shell {
namespace {

using Listing = std::map<std::string, std::tuple<bool, uintmax_t, std::filesystem::file_time_type>>;

Listing list_tree(const std::filesystem::path& root) {
  Listing listing;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const bool folder = entry.is_directory();
    listing[entry.path().lexically_relative(root).string()] = {folder, folder ? 0 : entry.file_size(),
                                                               entry.last_write_time()};
  }
  return listing;
}

TEST(EndToEnd, TheFirstRefreshOfRealWorldsEndsOnItsFinalTextAndLeavesTheGameFolderAlone) {
  LARKSPAN_REQUIRE_TESTDATA("PrismLauncher/tests/testdata/WorldSaveParse/minecraft_save_4", game);
  testing::TempDir data;
  const std::filesystem::path index_path = data.path() / "index.db";
  ASSERT_TRUE(test::write_index_with_root(index_path, game));
  const Listing before = list_tree(game);

  RunningShell shell(index_path);
  ASSERT_TRUE(shell.ok());
  MainWindow& win = shell.win();
  EXPECT_EQ(win.current_page(), ui::Page::Worlds) << "opens on the worlds page";
  EXPECT_EQ(shell.view()->title(), QStringLiteral("Larkspan"));
  EXPECT_FALSE(shell.view()->icon().isNull());

  const bool finished =
      QTest::qWaitFor([&] { return win.status_text().startsWith(QStringLiteral("扫描完成：")) && !win.busy(); }, 60000);
  ASSERT_TRUE(finished) << "status: " << win.status_text().toStdString();
  EXPECT_TRUE(win.status_text().endsWith(QStringLiteral(" 个条目"))) << "no scan issues";
  EXPECT_DOUBLE_EQ(win.progress_fraction(), 0.0);
  EXPECT_EQ(win.source_filter_options().size(), 2);

  EXPECT_FALSE(win.close_requested()) << "idle: closes at once";
  shell.close();

  EXPECT_EQ(list_tree(game), before);
}

}  // namespace
}  // namespace larkspan::ui::shell
