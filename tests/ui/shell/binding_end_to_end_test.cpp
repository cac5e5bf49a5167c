// The binding dialog with the real controller on a scanned game folder: a script the check refuses
// leaves the dialog open with the reason, a script picked in the chooser is stored and closes it, the
// detail panel shows the bound script at once, and clearing the binding closes the dialog again.
#include <QTest>

#include <gtest/gtest.h>

#include "chooser_answers.hpp"
#include "running_shell.hpp"

#include "index/index.hpp"
#include "index/settings_row.hpp"
#include "support/temp_dir.hpp"
#include "window/content_rows_model.hpp"
#include "window/window_enums.hpp"

namespace larkspan::ui::shell {
namespace {

// One shell runs through all the steps, and each builds on the state the one before left: scan,
// selection, detection without a result, two refused saves, a stored script, and its removal. The
// order therefore matters.
TEST(BindingEndToEnd, ARefusedScriptKeepsTheDialogAndAChosenOneIsStoredThenCleared) {
  testing::TempDir data;
  // canonical resolves links, so the settings, the chosen files and the expected texts below share
  // one spelling of the paths.
  const std::filesystem::path game = std::filesystem::canonical(data.mkdir("minecraft"));
  data.write("minecraft/versions/1.20.1/1.20.1.json", R"({"id":"1.20.1","type":"release","mainClass":"x"})");
  data.write("minecraft/versions/1.20.1/1.20.1.jar", std::string(100, 'j'));
  data.write("minecraft/saves/World A/level.dat", "x");
  const std::filesystem::path tools = std::filesystem::canonical(data.mkdir("tools"));
  // All four hold the same single byte, so only their names tell them apart; `notes` has neither
  // an extension nor a first line with #!.
  for (const char* name : {"pcl.exe", "start.sh", "run.bat", "notes"}) data.write(std::string("tools/") + name, "x");
  const std::filesystem::path index_path = data.path() / "index.db";
  {
    // The block ends the life of this index before the shell opens the same file.
    auto index = index::open(index_path);
    ASSERT_TRUE(index.ok()) << index.error().chain();
    records::Settings settings;
    settings.sources.push_back(records::Source{game, records::SourceKind::Root, {}});
    settings.launchers.push_back(records::LauncherInstallation{"l1", records::LauncherKind::Pcl2, tools / "pcl.exe",
                                                               tools, game, std::nullopt, 1});
    // Makes the launcher the default, so the test need not choose one in the dialog.
    settings.default_launcher = "l1";
    ASSERT_TRUE(index::save_settings(index.value(), settings).ok());
  }
  RunningShell shell(index_path);
  ASSERT_TRUE(shell.ok());
  MainWindow& win = shell.win();
  // The test asks for no scan itself; it waits for the status of a finished one, since the world
  // and the version come from it.
  ASSERT_TRUE(shell.idle_with_status(QStringLiteral("扫描完成："))) << win.status_text().toStdString();

  // The world, chosen in the list as the page does it.
  const auto* rows = qobject_cast<const ContentRowsModel*>(win.item_rows());
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        // The model is fetched anew on each try, as it may be missing at first. The version option
        // is awaited too, because the binding needs a target.
        rows = qobject_cast<const ContentRowsModel*>(win.item_rows());
        return rows != nullptr && rows->size() == 1 && win.binding_target_options().size() == 1;
      },
      30000));
  const QString world = rows->row(0)->id;
  win.set_target_item_id(world);
  win.select_item(world);
  // The state before a binding, which the end of the test expects again.
  EXPECT_EQ(win.launcher_status_title(), QStringLiteral("可打开启动器"));
  EXPECT_FALSE(win.can_run_linked_script());

  const QString checking = QStringLiteral("正在检查所选启动器的上次启动脚本…");
  win.open_binding_dialog();
  ASSERT_TRUE(win.binding_dialog_open());
  // The checking text stands while the detection runs, so a message that is neither empty nor that
  // text is the answer.
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return !win.binding_message().isEmpty() && win.binding_message() != checking; }, 20000));
  EXPECT_EQ(win.binding_script_path(), QString()) << "no script of the launcher to find";

  const QString dir = QString::fromStdString(tools.string());
  // A Windows batch file is refused as one; a file that is no shell script asks for one.
  const std::pair<QString, QString> refused[] = {
      {dir + "/run.bat", QStringLiteral("这是 Windows 批处理脚本，无法在 Linux 上运行：") + dir + "/run.bat"},
      {dir + "/notes", QStringLiteral("请选择该版本的 Shell 启动脚本（.sh 或以 #! 开头的文件）")},
  };
  win.set_binding_working_dir(dir);
  for (const auto& [script, message] : refused) {
    win.set_binding_script_path(script);
    // Emptied before each save: both refusals start with the same words, so the first one's text
    // would end the second wait too early.
    win.set_status_text(QString());
    win.save_binding();
    ASSERT_TRUE(QTest::qWaitFor([&] { return win.status_text().startsWith(QStringLiteral("操作失败：")); }, 10000));
    EXPECT_TRUE(win.status_text().contains(message)) << win.status_text().toStdString();
    // A dialog closing shortly after the error would slip past a check made at once; the pause
    // gives it time to show.
    QTest::qWait(150);
    EXPECT_TRUE(win.binding_dialog_open()) << "a refused binding leaves the dialog open";
  }

  // Has to exist before choose_path opens the chooser, and lives on so that the offered filters
  // can be read.
  FileChooserAnswer answer(tools / "start.sh");
  win.choose_path(ui::FilePurpose::Script);
  ASSERT_TRUE(QTest::qWaitFor([&] { return win.binding_script_path() == dir + "/start.sh"; }, 10000));
  EXPECT_EQ(answer.offered(),
            (QStringList{QStringLiteral("Shell 脚本 (*.sh *.SH *)"), QStringLiteral("所有文件 (*)")}));
  win.save_binding();
  // The dialog closing is the sign that the save went through; status and title are read only
  // after it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !win.binding_dialog_open(); }, 10000)) << win.status_text().toStdString();
  EXPECT_EQ(win.status_text(), QStringLiteral("关联已保存，可使用“启动关联脚本”"));
  EXPECT_EQ(win.launcher_status_title(), QStringLiteral("已关联启动脚本"));
  EXPECT_TRUE(win.can_run_linked_script());

  win.open_binding_dialog();
  // Read without a wait: opening fills in the stored script itself, with no detection needed.
  EXPECT_EQ(win.binding_script_path(), dir + "/start.sh") << "the stored script";
  win.clear_binding();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !win.binding_dialog_open(); }, 10000));
  EXPECT_EQ(win.launcher_status_title(), QStringLiteral("可打开启动器"));
  EXPECT_FALSE(win.can_run_linked_script());
}

}  // namespace
}  // namespace larkspan::ui::shell
