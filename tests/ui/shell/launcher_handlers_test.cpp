// The launcher installation dialog's handlers, the default-launcher button, the detail panel's two
// launch actions, and which installation the shared launcher choice names after the settings change.
#include "settings_fixture.hpp"
#include "window/window_enums.hpp"

namespace larkspan::ui::shell {
namespace {

// Opens the dialog for three stored installations in turn and then for ids without one. Each call
// has to replace what the previous one left, so the order of the calls is part of the check.
TEST_F(SettingsHandlers, EditFillsTheDialogFromTheInstallationOrEmptyForANewOne) {
  records::Settings settings = two_roots_two_launchers();
  settings.launchers[0].java = "/usr/bin/java";
  // "/gone" matches neither configured root, which is what forces the fallback to root index 0
  // below.
  settings.launchers.push_back(test_launcher("l3", records::LauncherKind::PclCe, "/opt/ce.exe", "/gone"));
  apply(settings);

  win_.edit_launcher(QStringLiteral("l2"));
  EXPECT_TRUE(win_.launcher_dialog_open());
  EXPECT_EQ(win_.launcher_edit_id(), QStringLiteral("l2"));
  EXPECT_EQ(win_.launcher_edit_kind(), 1);
  EXPECT_EQ(win_.launcher_edit_path(), QStringLiteral("/bin/hmcl.jar"));
  EXPECT_EQ(win_.launcher_edit_working_dir(), QStringLiteral("/bin"));
  EXPECT_EQ(win_.launcher_edit_java(), QString());
  EXPECT_EQ(win_.launcher_edit_root_index(), 1) << "/mc2 is the second root";

  win_.edit_launcher(QStringLiteral("l1"));
  EXPECT_EQ(win_.launcher_edit_java(), QStringLiteral("/usr/bin/java"));
  win_.edit_launcher(QStringLiteral("l3"));
  EXPECT_EQ(win_.launcher_edit_kind(), 2);
  EXPECT_EQ(win_.launcher_edit_root_index(), 0) << "a root no longer configured: the first";

  // The l3 edit just before left kind 2 and a path behind, so kind 0 and the empty texts show that
  // the fields are really cleared. The unknown id is kept in the dialog as it was given.
  for (const QString& id : {QString(), QStringLiteral("unknown")}) {
    // Closed first, so that the open dialog can only come from the call under test.
    win_.set_launcher_dialog_open(false);
    win_.edit_launcher(id);
    EXPECT_TRUE(win_.launcher_dialog_open());
    EXPECT_EQ(win_.launcher_edit_id(), id);
    EXPECT_EQ(win_.launcher_edit_kind(), 0);
    EXPECT_EQ(win_.launcher_edit_path(), QString());
    EXPECT_EQ(win_.launcher_edit_working_dir(), QString());
    EXPECT_EQ(win_.launcher_edit_root_index(), 0);
  }
  // Filling the dialog is local to the window: none of the edits above sends a command.
  EXPECT_TRUE(sent().empty());
}

// Saving needs a root to attach the installation to. With no roots, or an index behind the last
// one, nothing is sent; in the first case the dialog also stays open beside the message.
TEST_F(SettingsHandlers, SaveLauncherWithoutARootOnlyShowsTheMessage) {
  apply(records::Settings{});
  win_.edit_launcher(QString());
  win_.set_launcher_edit_path(QStringLiteral("/bin/pcl.exe"));
  win_.save_launcher();
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(win_.status_text(), QStringLiteral("请先添加 Minecraft 根目录"));
  EXPECT_TRUE(win_.launcher_dialog_open());

  apply(two_roots_two_launchers());
  win_.set_launcher_edit_root_index(2);  // past the two roots
  win_.save_launcher();
  EXPECT_TRUE(sent().empty());
}

// Every case starts from l1 and overwrites all the fields, so the command must carry l1's id with
// the values from the dialog and not the stored ones.
TEST_F(SettingsHandlers, SaveLauncherBuildsTheInstallationFromTheFields) {
  apply(two_roots_two_launchers());
  struct Case {
    int kind_choice;
    records::LauncherKind kind;
    QString java;
    std::optional<std::filesystem::path> expected_java;
  };
  // Text is trimmed before it is judged: "   " becomes empty and gives no Java at all, while "
  // /usr/bin/java\t" gives "/usr/bin/java". Kind index 7 names no entry and is saved as HMCL.
  const Case cases[] = {
      {0, records::LauncherKind::Pcl2, QString(), std::nullopt},
      {1, records::LauncherKind::Hmcl, QStringLiteral("   "), std::nullopt},
      {2, records::LauncherKind::PclCe, QStringLiteral(" /usr/bin/java\t"), "/usr/bin/java"},
      {7, records::LauncherKind::Hmcl, QStringLiteral("/jdk/bin/java"), "/jdk/bin/java"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind_choice);
    win_.edit_launcher(QStringLiteral("l1"));
    win_.set_launcher_edit_kind(c.kind_choice);
    // The outer blanks must go, while the non-ASCII folder name has to survive the conversion from
    // QString to a filesystem path.
    win_.set_launcher_edit_path(QStringLiteral("  /opt/启动器/pcl.exe "));
    win_.set_launcher_edit_working_dir(QStringLiteral(" /opt/启动器"));
    win_.set_launcher_edit_java(c.java);
    win_.set_launcher_edit_root_index(-1);
    win_.save_launcher();
    // One command per pass is expected, which works because reading the sent commands also takes
    // them out.
    auto saved = sent_of<app::command::SaveLauncher>();
    ASSERT_EQ(saved.size(), 1u);
    const records::LauncherInstallation& got = saved[0].installation;
    EXPECT_EQ(got.id, "l1");
    EXPECT_EQ(got.kind, c.kind);
    EXPECT_EQ(got.executable, std::filesystem::path("/opt/启动器/pcl.exe"));
    EXPECT_EQ(got.working_dir, std::filesystem::path("/opt/启动器"));
    EXPECT_EQ(got.root, std::filesystem::path("/mc")) << "a negative root index counts as the first";
    EXPECT_EQ(got.java, c.expected_java);
  }
  EXPECT_TRUE(win_.launcher_dialog_open()) << "only the controller's answer closes the dialog";
}

// The first half tries the three actions with an index past the two installations, the second half
// with a valid one. The commands are then read in the order they were sent, and std::get throws if
// a different kind stands at a position.
TEST_F(SettingsHandlers, LauncherActionsNeedAnInstallationAtTheChoice) {
  apply(two_roots_two_launchers());
  win_.set_target_item_id(QStringLiteral("version:/mc/versions/1.20"));
  win_.set_selected_launcher_index(5);
  // Allowed here, so that the missing installation is the only reason left for the script not to
  // run.
  win_.set_can_run_linked_script(true);
  win_.set_default_launcher();
  win_.open_launcher();
  win_.run_linked_script();
  EXPECT_TRUE(sent().empty()) << "no installation at index 5";

  win_.set_selected_launcher_index(0);
  win_.set_default_launcher();
  win_.open_launcher();
  win_.run_linked_script();
  // Each condition is tested with the other one met: first busy while the script can run, then
  // idle while it cannot. Of the three run calls only the first may send a command.
  win_.set_busy(true);
  win_.run_linked_script();
  win_.set_busy(false);
  win_.set_can_run_linked_script(false);
  win_.run_linked_script();
  // Removal takes its id from the argument and not from the choice, which still stands on l1.
  win_.remove_launcher(QStringLiteral("l2"));
  auto commands = sent();
  ASSERT_EQ(commands.size(), 4u) << "the script runs only when it can and no task runs";
  EXPECT_EQ(std::get<app::command::SetDefaultLauncher>(commands[0]).launcher_id, "l1");
  EXPECT_EQ(std::get<app::command::OpenLauncher>(commands[1]).item_id, "version:/mc/versions/1.20");
  EXPECT_EQ(std::get<app::command::RunLaunchScript>(commands[2]).launcher_id, "l1");
  EXPECT_EQ(std::get<app::command::RemoveLauncher>(commands[3]).launcher_id, "l2");
}

// Removing the chosen installation must not leave the choice on the one that moved into its place:
// "打开所选启动器" would then start another launcher than the one the user picked.
TEST_F(SettingsHandlers, RemovingTheChosenLauncherFallsBackToTheDefaultOrToNone) {
  struct Case {
    const char* what;
    std::optional<std::string> default_launcher;
    int expected_index;
  };
  // After l1 is gone, l2 sits at 0 and l3 at 1. Index 1 is therefore the default l3, and 2, one
  // past the last installation, means no choice. Keeping index 0 would silently pick l2.
  const Case cases[] = {
      {"the default remains", "l3", 1},
      {"no default", std::nullopt, 2},
      {"the removed one was the default", "l1", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    records::Settings settings = two_roots_two_launchers();
    settings.launchers.push_back(test_launcher("l3", records::LauncherKind::PclCe, "/bin/ce.exe"));
    settings.default_launcher = c.default_launcher;
    apply(settings);
    win_.set_selected_launcher_index(0);  // l1
    settings.launchers.erase(settings.launchers.begin());
    // The default goes together with its installation, so the settings never name a launcher that
    // is no longer listed.
    if (c.default_launcher == "l1") settings.default_launcher.reset();
    apply(settings);
    EXPECT_EQ(win_.selected_launcher_index(), c.expected_index);
    win_.open_launcher();
    auto opened = sent_of<app::command::OpenLauncher>();
    // Only the case with default l3 expects an index below 2, so the optional holds a value where
    // it is dereferenced.
    if (c.expected_index < 2) {
      ASSERT_EQ(opened.size(), 1u);
      EXPECT_EQ(opened[0].launcher_id, *c.default_launcher);
    } else {
      EXPECT_TRUE(opened.empty()) << "no choice: nothing is opened";
    }
  }
}

// The i-th pick must carry the value i, which ties the window's purpose constants, in this order,
// to 0 through 4 of the command's enum. A purpose of -1 sends nothing, hence five picks from six
// calls.
TEST_F(SettingsHandlers, ChoosePathSendsThePurpose) {
  constexpr int kNoPurpose = -1;
  for (int purpose : {ui::FilePurpose::LauncherProgram, ui::FilePurpose::LauncherWorkingDir, ui::FilePurpose::Java,
                      ui::FilePurpose::Script, ui::FilePurpose::ScriptWorkingDir})
    win_.choose_path(purpose);
  win_.choose_path(kNoPurpose);
  auto picks = sent_of<app::command::PickFile>();
  ASSERT_EQ(picks.size(), 5u);
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(static_cast<uint32_t>(picks[i].purpose), i);
}

// The picks are read only after the loop, so each must have kept the kind that was set at its own
// click. Reading the kind later would give all four the last one, HMCL.
TEST_F(SettingsHandlers, ChoosePathNamesTheKindChosenInTheDialogAtTheClick) {
  // The dialog's kind index as saving reads it: 0 PCL2, 2 PCL CE, any other HMCL.
  const std::pair<int, records::LauncherKind> cases[] = {{0, records::LauncherKind::Pcl2},
                                                         {1, records::LauncherKind::Hmcl},
                                                         {2, records::LauncherKind::PclCe},
                                                         {-1, records::LauncherKind::Hmcl}};
  for (const auto& [index, kind] : cases) {
    win_.set_launcher_edit_kind(index);
    win_.choose_path(ui::FilePurpose::LauncherProgram);
  }
  auto picks = sent_of<app::command::PickFile>();
  ASSERT_EQ(picks.size(), 4u);
  for (std::size_t i = 0; i < picks.size(); ++i) EXPECT_EQ(picks[i].launcher_kind, cases[i].second) << i;
}

}  // namespace
}  // namespace larkspan::ui::shell
