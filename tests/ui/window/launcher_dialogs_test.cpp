// The launcher installation dialog and the launch-script binding dialog on the real QML: every field
// one value with its window property, the buttons' callbacks, the three selectors that restart the
// detection, and their look in both themes and languages.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings_helpers.hpp"
#include "ui/support/shell_texts.hpp"

namespace larkspan::testing {
namespace {

// The search starts at the dialog's own region item, so a name is matched inside that dialog
// alone. The tests look items up again for most steps, since a region comes and goes with its
// dialog.
QQuickItem* in_region(WindowHarness& h, const char* region, const char* name) {
  return find_item(h.region_item(region), name);
}

// Values go in through the window's setters before the dialog opens, then cross in both directions
// while it is open. The callbacks only record, so a state that changes after a click was changed
// by the dialog itself.
TEST(LauncherEditorDialog, FieldsAreTheWindowsValuesAndButtonsCallTheApplication) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  std::vector<int> purposes;
  int saves = 0;
  // The three path buttons share this one callback and differ in the number they pass. Recording
  // the numbers in click order lets one comparison check both the mapping and that no button fired
  // twice.
  h.win().on_choose_path([&](int purpose) { purposes.push_back(purpose); });
  h.win().on_save_launcher([&] { ++saves; });
  // The root index set below is a position in this list: index 1 has to show "/srv/mc", the second
  // entry.
  h.win().set_launcher_root_options({"/home/u/.minecraft", "/srv/mc"});
  h.win().set_launcher_edit_path(QStringLiteral("/opt/hmcl/HMCL.jar"));
  h.win().set_launcher_edit_kind(1);
  h.win().set_launcher_edit_root_index(1);
  h.win().set_launcher_dialog_open(true);
  h.settle();
  ASSERT_TRUE(h.region_exists("LauncherEditorDialog"));
  // The card is centred: 265 + 730 / 2 = 630 and 165 + 460 / 2 = 395, the middle of a 1260 by 790
  // scene. A change of its size therefore moves its corner as well.
  EXPECT_EQ(h.scene_rect(in_region(h, "LauncherEditorDialog", "launcherEditorCard")), QRectF(265, 165, 730, 460));
  EXPECT_EQ(text_of(in_region(h, "LauncherEditorDialog", "launcherPathField")), QStringLiteral("/opt/hmcl/HMCL.jar"));
  EXPECT_EQ(in_region(h, "LauncherEditorDialog", "launcherKindSelector")->property("currentText").toString(), "HMCL");
  EXPECT_EQ(in_region(h, "LauncherEditorDialog", "launcherRootSelector")->property("currentText").toString(),
            "/srv/mc");
  h.save_screenshot("launcher-dialog-dark-zh");

  // Typing writes the property; a value the application writes replaces the field.
  QQuickItem* java = in_region(h, "LauncherEditorDialog", "launcherJavaField");
  // Typed keys go to the item with the active focus, so the field has to take it first. The
  // property is then compared with the whole typed text, which holds because nothing filled this
  // field before.
  java->forceActiveFocus();
  h.type("java");
  EXPECT_EQ(h.win().launcher_edit_java(), QStringLiteral("java"));
  // This is the opposite direction: the property is written and, once the scene has settled, the
  // field has to show it.
  h.win().set_launcher_edit_working_dir(QStringLiteral("/opt/hmcl"));
  h.settle();
  EXPECT_EQ(text_of(in_region(h, "LauncherEditorDialog", "launcherWorkingDirField")), QStringLiteral("/opt/hmcl"));
  // The kind was set to 1 above, so the next entry is 2. The choice has to reach the window
  // property, and the title checks after the language switch rely on it too.
  pick_next(h, in_region(h, "LauncherEditorDialog", "launcherKindSelector"));
  EXPECT_EQ(h.win().launcher_edit_kind(), 2);

  // The order of the clicks matters to the check below: the first three append 0, 1 and 2 to the
  // purposes, and the last one raises the save callback without adding a number.
  for (const char* button :
       {"launcherPathButton", "launcherWorkingDirButton", "launcherJavaButton", "saveLauncherButton"}) {
    h.click(in_region(h, "LauncherEditorDialog", button));
  }
  EXPECT_EQ(purposes, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(saves, 1);
  EXPECT_TRUE(h.win().launcher_dialog_open()) << "saving leaves closing to the application";

  // The theme and the language change while the dialog is open, so its texts have to update in
  // place and not just when it is built.
  h.win().set_light_theme(true);
  h.text().set_english(true);
  h.settle();
  EXPECT_EQ(text_of(in_region(h, "LauncherEditorDialog", "launcherEditorTitle")),
            QStringLiteral("Launcher installation"));
  // Index 2 is still selected from the pick above, so the selector shows that entry's name after
  // the switch to English.
  EXPECT_EQ(in_region(h, "LauncherEditorDialog", "launcherKindSelector")->property("currentText").toString(), "PCL CE")
      << "kind names are never translated";
  // The field still holds a path at this point, so the placeholder is read as a property and not
  // from what is drawn.
  EXPECT_EQ(in_region(h, "LauncherEditorDialog", "launcherPathField")->property("placeholderText").toString(),
            QStringLiteral("Absolute path to launcher EXE / HMCL JAR"));
  h.save_screenshot("launcher-dialog-light-en");

  // Here the dialog acts by itself: no callback of the test closes it, yet the flag has to be
  // cleared and the region has to disappear.
  h.click(in_region(h, "LauncherEditorDialog", "launcherEditorCloseButton"));
  EXPECT_FALSE(h.win().launcher_dialog_open());
  EXPECT_FALSE(h.region_exists("LauncherEditorDialog"));
}

// Each callback has its own counter, so a button wired to the wrong callback shows up as one count
// too many and another too few.
TEST(LaunchBindingDialog, EachSelectorRestartsTheDetectionAndTheButtonsCallTheApplication) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  int changes = 0, detections = 0, saves = 0, clears = 0;
  std::vector<int> purposes;
  h.win().on_binding_selection_changed([&] { ++changes; });
  h.win().on_detect_launch_script([&] { ++detections; });
  h.win().on_save_binding([&] { ++saves; });
  h.win().on_clear_binding([&] { ++clears; });
  h.win().on_choose_path([&](int purpose) { purposes.push_back(purpose); });
  // Every selector gets two entries, so that there is a next one to pick; from the first entry,
  // each pick has to end at index 1.
  h.win().set_launcher_options({QStringLiteral("PCL2 · /opt/pcl.exe"), QStringLiteral("HMCL · /opt/HMCL.jar")});
  h.win().set_binding_target_options(
      {QStringLiteral("1.20.1 · /mc/versions/1.20.1"), QStringLiteral("1.21 · /mc/versions/1.21")});
  h.win().set_binding_game_dir_options(
      {QStringLiteral("根目录 · /mc"), QStringLiteral("版本隔离 · /mc/versions/1.21")});
  h.win().set_binding_message(QStringLiteral("正在检查所选启动器的上次启动脚本…"));
  h.win().set_binding_dialog_open(true);
  h.settle();
  ASSERT_TRUE(h.region_exists("LaunchBindingDialog"));
  // The card shares its centre with the installation dialog's: 290 + 680 / 2 = 630 and 140 + 510 /
  // 2 = 395.
  EXPECT_EQ(h.scene_rect(in_region(h, "LaunchBindingDialog", "bindingCard")), QRectF(290, 140, 680, 510));
  EXPECT_EQ(text_of(in_region(h, "LaunchBindingDialog", "bindingMessage")),
            QStringLiteral("正在检查所选启动器的上次启动脚本…"));
  EXPECT_EQ(text_of(in_region(h, "LaunchBindingDialog", "bindingScriptHint")),
            QStringLiteral("可选：绑定这个版本的 Shell 启动脚本（.sh 或以 #! 开头的文件）。留空时只打开启动器。"));
  h.save_screenshot("binding-dialog-dark-zh");

  // Pairing each selector with a pointer to the window's getter lets one loop cover all three. The
  // pointer type has to match the getters exactly, including the returned const int reference.
  const struct {
    const char* selector;
    const int& (ui::MainWindow::*value)() const;
  } selectors[] = {{"bindingLauncherSelector", &ui::MainWindow::selected_launcher_index},
                   {"bindingTargetSelector", &ui::MainWindow::binding_target_index},
                   {"bindingGameDirSelector", &ui::MainWindow::binding_game_dir_index}};
  for (const auto& s : selectors) {
    SCOPED_TRACE(s.selector);
    // The counter runs on over the three selectors, so each pick is measured against the count
    // just before it: exactly one more, neither none nor two.
    const int before = changes;
    pick_next(h, in_region(h, "LaunchBindingDialog", s.selector));
    // The inner parentheses are required, because a call binds tighter than the member pointer
    // operator.
    EXPECT_EQ((h.win().*s.value)(), 1);
    EXPECT_EQ(changes, before + 1);
  }

  QQuickItem* script = in_region(h, "LaunchBindingDialog", "bindingScriptField");
  script->forceActiveFocus();
  h.type("run");
  EXPECT_EQ(h.win().binding_script_path(), QStringLiteral("run"));
  h.win().set_binding_working_dir(QStringLiteral("/scripts"));
  h.settle();
  EXPECT_EQ(text_of(in_region(h, "LaunchBindingDialog", "bindingWorkingDirField")), QStringLiteral("/scripts"));

  // Detection must not start while the window is busy. The click on the disabled button is counted
  // nowhere, which the total of one detection further down confirms.
  QQuickItem* detect = in_region(h, "LaunchBindingDialog", "detectScriptButton");
  h.win().set_busy(true);
  h.settle();
  EXPECT_FALSE(detect->isEnabled());
  h.click(detect);
  // The scene has to settle after busy is cleared, so that the button is enabled again before the
  // loop clicks it.
  h.win().set_busy(false);
  h.settle();
  for (const char* button : {"detectScriptButton", "bindingScriptButton", "bindingWorkingDirButton",
                             "saveBindingButton", "clearBindingButton"}) {
    h.click(in_region(h, "LaunchBindingDialog", button));
  }
  EXPECT_EQ(detections, 1);
  // The numbers follow on from the installation dialog's 0, 1 and 2, since both dialogs report
  // through the same path callback.
  EXPECT_EQ(purposes, (std::vector<int>{3, 4}));
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(clears, 1);
  // Saving and clearing were both clicked by now, and neither closes the dialog on its own.
  EXPECT_TRUE(h.win().binding_dialog_open());

  h.win().set_light_theme(true);
  h.text().set_english(true);
  h.settle();
  EXPECT_EQ(text_of(in_region(h, "LaunchBindingDialog", "bindingTitle")), QStringLiteral("Bind item / set launcher"));
  EXPECT_EQ(text_of(in_region(h, "LaunchBindingDialog", "bindingMessage")),
            QStringLiteral("正在检查所选启动器的上次启动脚本…"))
      << "the status line keeps its text until its next writer";
  EXPECT_EQ(text_of(in_region(h, "LaunchBindingDialog", "bindingScriptHint")),
            QStringLiteral("Optional: link a shell script (.sh, or a file starting with #!) that starts this version. "
                           "Leave blank to open the launcher only."));
  h.save_screenshot("binding-dialog-light-en");

  // With both open the installation dialog lies above: its close button takes the click.
  h.win().set_launcher_dialog_open(true);
  h.settle();
  h.click(in_region(h, "LauncherEditorDialog", "launcherEditorCloseButton"));
  EXPECT_FALSE(h.win().launcher_dialog_open());
  EXPECT_TRUE(h.win().binding_dialog_open());
  // With the upper dialog gone, the same kind of click now reaches this one.
  h.click(in_region(h, "LaunchBindingDialog", "bindingCloseButton"));
  EXPECT_FALSE(h.win().binding_dialog_open());
}

// Chooses the entry `index` of a selector in its drop-down list from the keyboard: the list opens on
// the entry shown, the arrows move through it and Enter takes the entry they are on.
void choose_option(WindowHarness& h, QQuickItem* selector, int index) {
  // The checks here are fatal, which works only in a function returning void, and a failure leaves
  // this helper but not the calling test.
  auto* popup = selector->property("popup").value<QObject*>();
  ASSERT_NE(popup, nullptr);
  selector->forceActiveFocus();
  h.key(Qt::Key_Space);
  ASSERT_TRUE(popup->property("visible").toBool());
  // At most one of the two loops runs. From entry 0 to 1 it is one Down, from 1 to 0 one Up; when
  // the wanted entry is the shown one, neither runs and Enter confirms it unchanged.
  const int shown = selector->property("currentIndex").toInt();
  for (int i = shown; i < index; ++i) h.key(Qt::Key_Down);
  for (int i = shown; i > index; --i) h.key(Qt::Key_Up);
  // Checking the highlight before Enter makes a lost arrow key fail here, and not later as a wrong
  // choice.
  ASSERT_EQ(selector->property("highlightedIndex").toInt(), index);
  h.key(Qt::Key_Return);
  ASSERT_FALSE(popup->property("visible").toBool());
}

// Choosing the entry a selector already shows is no new choice: the script and working directory the
// user typed stay, with the shell's handlers behind the dialog. Another entry empties them.
TEST(LaunchBindingDialog, PickingTheShownEntryAgainKeepsTheTypedScriptAndWorkingDirectory) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  // The test sets no callbacks of its own, so the emptying checked below has to come from behind
  // the window.
  ShellTexts shell(h.win());
  h.win().set_launcher_options({QStringLiteral("PCL2 · /opt/pcl.exe"), QStringLiteral("HMCL · /opt/HMCL.jar")});
  h.win().set_binding_target_options(
      {QStringLiteral("1.20.1 · /mc/versions/1.20.1"), QStringLiteral("1.21 · /mc/versions/1.21")});
  h.win().set_binding_game_dir_options(
      {QStringLiteral("根目录 · /mc"), QStringLiteral("版本隔离 · /mc/versions/1.21")});
  h.win().set_binding_dialog_open(true);
  h.settle();
  for (const char* name : {"bindingLauncherSelector", "bindingTargetSelector", "bindingGameDirSelector"}) {
    SCOPED_TRACE(name);
    QQuickItem* selector = in_region(h, "LaunchBindingDialog", name);
    ASSERT_NE(selector, nullptr);
    // Both values are written again on each pass, because the previous selector's pass ended by
    // emptying them.
    h.win().set_binding_script_path(QStringLiteral("/scripts/run.sh"));
    h.win().set_binding_working_dir(QStringLiteral("/scripts"));
    h.settle();
    const int shown = selector->property("currentIndex").toInt();
    choose_option(h, selector, shown);
    EXPECT_EQ(selector->property("currentIndex").toInt(), shown);
    EXPECT_EQ(text_of(in_region(h, "LaunchBindingDialog", "bindingScriptField")).toStdString(), "/scripts/run.sh");
    EXPECT_EQ(text_of(in_region(h, "LaunchBindingDialog", "bindingWorkingDirField")).toStdString(), "/scripts");

    // 1 - shown gives the other entry, 0 for 1 and 1 for 0. This holds only while each list has
    // exactly two entries.
    choose_option(h, selector, 1 - shown);
    EXPECT_EQ(selector->property("currentIndex").toInt(), 1 - shown);
    EXPECT_TRUE(h.win().binding_script_path().isEmpty());
    EXPECT_TRUE(h.win().binding_working_dir().isEmpty());
  }
}

}  // namespace
}  // namespace larkspan::testing
