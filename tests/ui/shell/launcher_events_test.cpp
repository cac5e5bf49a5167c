// Picked files and folders land in the dialog fields they were asked for.
#include "pump_fixture.hpp"

namespace larkspan::ui::shell {
namespace {

// Each case runs on the same window: it empties the three path fields, sets the working
// directories, sends one FilePicked and compares all five fields. Purposes 0 and 3 fill a path and
// also put its parent, "/opt/l", into a working directory that is still empty; "typed" stays as it
// was. Purposes 1 and 4 pick the working directory itself, so the whole path goes in and no parent
// is taken.
TEST_F(PumpFixture, APickedPathFillsItsFieldAndAnEmptyWorkingDirectory) {
  struct Expected {
    QString launcher_path, launcher_dir, java, script, script_dir;
  };
  // (purpose, working directory before) and the five fields after
  const std::pair<std::pair<uint8_t, QString>, Expected> cases[] = {
      {{0, QString()}, {"/opt/l/pcl.exe", "/opt/l", "", "", ""}},
      {{0, "typed"}, {"/opt/l/pcl.exe", "typed", "", "", ""}},
      {{1, QString()}, {"", "/opt/l/pcl.exe", "", "", ""}},
      {{2, QString()}, {"", "", "/opt/l/pcl.exe", "", ""}},
      {{3, QString()}, {"", "", "", "/opt/l/pcl.exe", "/opt/l"}},
      {{3, "typed"}, {"", "", "", "/opt/l/pcl.exe", "typed"}},
      {{4, QString()}, {"", "", "", "", "/opt/l/pcl.exe"}},
  };
  // The window outlives a case, so without the resets a path from the case before would still be
  // there and break the empty expectations.
  for (const auto& [input, expected] : cases) {
    SCOPED_TRACE(input.first);
    for (auto set : {&MainWindow::set_launcher_edit_path, &MainWindow::set_launcher_edit_java,
                     &MainWindow::set_binding_script_path}) {
      (win_.*set)(QString());
    }
    // Purposes 0 to 2 belong to the launcher dialog, 3 and 4 to the script binding. The other
    // side's working directory starts empty, and the expectation that it stays empty catches a
    // pick that lands on the wrong side.
    const bool launcher = input.first <= 2;
    win_.set_launcher_edit_working_dir(launcher ? input.second : QString());
    win_.set_binding_working_dir(launcher ? QString() : input.second);
    send(app::event::FilePicked{"/opt/l/pcl.exe", static_cast<app::FilePurpose>(input.first)});
    tick();
    EXPECT_EQ(win_.launcher_edit_path(), expected.launcher_path);
    EXPECT_EQ(win_.launcher_edit_working_dir(), expected.launcher_dir);
    EXPECT_EQ(win_.launcher_edit_java(), expected.java);
    EXPECT_EQ(win_.binding_script_path(), expected.script);
    EXPECT_EQ(win_.binding_working_dir(), expected.script_dir);
  }
}

// Both answers arrive before a single tick and go to different fields, so the second must not
// overwrite the first.
TEST_F(PumpFixture, APickedFolderIsTheBackupForPurposeOneAndTheTargetOtherwise) {
  send(app::event::FolderPicked{"/backups/b1", 1});
  send(app::event::FolderPicked{"/target", 0});
  tick();
  EXPECT_EQ(win_.operation_backup_path(), QStringLiteral("/backups/b1"));
  EXPECT_EQ(win_.operation_target_path(), QStringLiteral("/target"));
}

}  // namespace
}  // namespace larkspan::ui::shell
