// The window's settings-dependent lists and texts, rebuilt from a snapshot in the current language.
#include <gtest/gtest.h>

#include "pump_fixture.hpp"
#include "shell/settings_view.hpp"
#include "shell/text_records_model.hpp"

namespace larkspan::ui::shell {
namespace {

// Sets no root, so a test about the link between launcher and item has to add one itself.
records::LauncherInstallation launcher(std::string id, records::LauncherKind kind, std::string exe) {
  records::LauncherInstallation installation;
  installation.id = std::move(id);
  installation.kind = kind;
  installation.executable = std::move(exe);
  return installation;
}

// The default launcher is the second one, so a selection that falls back to the default gives
// index 1 and cannot be mistaken for an untouched 0.
records::Settings sample() {
  records::Settings settings;
  settings.sources = {{"/mc", records::SourceKind::Root, {}}, {"/custom", records::SourceKind::Custom, {"/mc"}}};
  settings.launchers = {launcher("l1", records::LauncherKind::Pcl2, "/bin/pcl"),
                        launcher("l2", records::LauncherKind::Hmcl, "/bin/hmcl.jar")};
  settings.default_launcher = "l2";
  settings.watch_enabled = false;
  return settings;
}

// The cast is unchecked: pass only the window's models that are TextRecordsModel, such as its
// source and launcher rows.
QString field(QAbstractItemModel* model, int row, const char* role) {
  return static_cast<TextRecordsModel*>(model)->field(row, role);
}

// Applies one snapshot in Chinese and then the same one in English. Only the language flag
// differs, so changed texts in the second half come from rebuilding the lists.
TEST_F(PumpFixture, SettingsFillTheListsRootsAndLauncherRowsInBothLanguages) {
  records::Settings settings = sample();
  refresh_all(win_, state(), settings);
  // The entry for all sources comes first, so a source's place here is one more than its place in
  // the settings.
  EXPECT_EQ(win_.source_filter_options(), (QStringList{QStringLiteral("全部来源 / 根目录"), "/mc", "/custom"}));
  EXPECT_EQ(win_.launcher_root_options(), QStringList{"/mc"}) << "custom game directories are no roots";
  EXPECT_EQ(state().root_dirs, std::vector<std::filesystem::path>{"/mc"});
  EXPECT_EQ(win_.launcher_options(),
            (QStringList{QStringLiteral("PCL2 · /bin/pcl"), QStringLiteral("HMCL · /bin/hmcl.jar")}));
  EXPECT_FALSE(win_.watch_enabled());
  // Fatal on a wrong count, because row 1 is read next.
  ASSERT_EQ(win_.source_rows()->rowCount(), 2);
  EXPECT_EQ(field(win_.source_rows(), 1, "kind"), QStringLiteral("自定义游戏目录"));
  EXPECT_EQ(field(win_.launcher_rows(), 0, "label"), QStringLiteral("PCL2"));
  EXPECT_EQ(field(win_.launcher_rows(), 1, "label"), QStringLiteral("HMCL（默认）"));
  EXPECT_EQ(win_.selected_launcher_index(), 1) << "nothing was chosen: the default launcher";

  settings.english = true;
  refresh_all(win_, state(), settings);
  EXPECT_EQ(field(win_.launcher_rows(), 1, "label"), QStringLiteral("HMCL (default)"));
  EXPECT_EQ(field(win_.source_rows(), 0, "kind"), QStringLiteral("Minecraft root"));
  EXPECT_EQ(win_.source_filter_options().front(), QStringLiteral("All sources / roots"));
}

// A selection is held by the window as an index, but it has to mean the same launcher after the
// list changes. Refreshing therefore looks the chosen id up again and moves the index along.
TEST_F(PumpFixture, TheChosenLauncherFollowsItsIdAndStaysWhenItIsGone) {
  records::Settings settings = sample();
  refresh_all(win_, state(), settings);
  win_.set_selected_launcher_index(0);  // l1
  // The list becomes l0, l1, l2, so the chosen l1 goes from index 0 to 1.
  settings.launchers.insert(settings.launchers.begin(), launcher("l0", records::LauncherKind::PclCe, "/bin/ce"));
  refresh_all(win_, state(), settings);
  EXPECT_EQ(win_.selected_launcher_index(), 1) << "l1 moved down one";
  settings.launchers.erase(settings.launchers.begin() + 1);
  // Removes l1 and leaves l0 and l2. Index 1 is still within the list and now stands for l2.
  refresh_all(win_, state(), settings);
  EXPECT_EQ(win_.selected_launcher_index(), 1) << "l1 removed: the index stays";
}

// A removed launcher or a language switch shows at once in the detail panel of the selected item.
TEST_F(PumpFixture, SettingsRebuildTheLauncherStatusAndTheSelectedItemsDetails) {
  records::Item item;
  item.id = "world:/mc/saves/w";
  item.kind = records::ItemKind::World;
  item.name = "W";
  item.path = "/mc/saves/w";
  item.root = "/mc";
  item.ownership = "共享目录";
  // Put straight into the state, as if the user had selected it, so that refresh_all has details
  // to rebuild.
  state().selected_item = item;
  records::Settings settings;
  records::LauncherInstallation only = launcher("l1", records::LauncherKind::Pcl2, "/bin/pcl");
  // The same root as the item's, which is what links this launcher to it.
  only.root = "/mc";
  settings.launchers = {only};
  settings.default_launcher = "l1";
  refresh_all(win_, state(), settings);
  EXPECT_EQ(win_.launcher_status_title(), QStringLiteral("可打开启动器"));
  EXPECT_TRUE(win_.can_open_launcher());
  // The details begin with the kind of the item, so the first line is enough to tell the language.
  EXPECT_TRUE(win_.detail_text().startsWith(QStringLiteral("存档\n")));

  settings.english = true;
  refresh_all(win_, state(), settings);
  EXPECT_TRUE(win_.detail_text().startsWith(QStringLiteral("World\n"))) << win_.detail_text().toStdString();
  EXPECT_EQ(win_.launcher_status_title(), QStringLiteral("Launcher available"));

  settings.launchers.clear();
  // Cleared along with the list, so that the default does not name a launcher that is gone.
  settings.default_launcher.reset();
  refresh_all(win_, state(), settings);
  EXPECT_EQ(win_.launcher_status_title(), QStringLiteral("No launcher linked"));
  EXPECT_FALSE(win_.can_open_launcher());
}

// Texts that arrived before a language switch are shown again in the new language.
TEST_F(PumpFixture, TextsThatArrivedEarlierFollowALanguageSwitch) {
  // The event is made by a function so that each case sends a fresh one, and the member pointer
  // names the window text in which it must appear.
  struct Case {
    const char* name;
    app::Event (*event)();
    QString (MainWindow::*shown)() const;
    const char* english;
  };
  const Case cases[] = {
      {"status", [] { return app::Event{app::event::Status{"正在发现目录…"}}; }, &MainWindow::status_text,
       "Discovering directories…"},
      {"duplicate notice",
       [] {
         return app::Event{app::event::DuplicateResult{{}, "索引正在刷新；完成后可重新检测重复候选"}};
       },
       &MainWindow::duplicate_notice, "The index is refreshing; find duplicates again when it finishes"},
  };
  records::Settings settings = sample();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case ended in English, so each one goes back to Chinese before its event
    // arrives.
    settings.english = false;
    refresh_all(win_, state(), settings);
    send(c.event());
    tick();
    settings.english = true;
    // No new event is sent here: the refresh alone has to turn the text received in Chinese into
    // English.
    refresh_all(win_, state(), settings);
    EXPECT_EQ((win_.*c.shown)().toStdString(), c.english);
  }
}

}  // namespace
}  // namespace larkspan::ui::shell
