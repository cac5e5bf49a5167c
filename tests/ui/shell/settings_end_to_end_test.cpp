// The settings page with the real controller and a fresh data folder: a game folder added as a root
// through the page is indexed and is still there after a restart, together with the language and theme
// chosen on the page; launcher installations are checked, stored, edited and removed through the dialog.
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "chooser_answers.hpp"
#include "running_shell.hpp"

#include "index/index.hpp"
#include "index/item_query.hpp"
#include "support/temp_dir.hpp"
#include "support/testdata.hpp"
#include "ui/support/index_with_root.hpp"
#include "window/window_enums.hpp"

namespace larkspan::ui::shell {
namespace {

using namespace std::chrono_literals;

// A window without a source model counts as zero rows, so this can be polled at any time.
int source_row_count(MainWindow& win) { return win.source_rows() == nullptr ? 0 : win.source_rows()->rowCount(); }

// Runs the application twice on one index file, with a direct look at the index in between. The
// inner scopes matter: the first shell is closed by its destructor before the index is opened, and
// the index handle is gone before the second shell starts. What the second run shows can therefore
// only have come from the disk.
TEST(SettingsEndToEnd, ARootAddedOnThePageIsIndexedAndSurvivesARestartWithTheLanguage) {
  LARKSPAN_REQUIRE_TESTDATA("PrismLauncher/tests/testdata/WorldSaveParse/minecraft_save_4", game);
  testing::TempDir data;
  const std::filesystem::path index_path = data.path() / "index.db";
  {
    RunningShell shell(index_path);
    ASSERT_TRUE(shell.ok());
    ASSERT_TRUE(shell.idle_with_status(QStringLiteral("扫描完成："))) << shell.win().status_text().toStdString();
    shell.win().set_current_page(ui::Page::Settings);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell.item("settingsPage") != nullptr; }, 5000));
    EXPECT_EQ(source_row_count(shell.win()), 0);

    // Set up before add_source asks for a folder, and kept in scope while the result is awaited.
    FolderChooserAnswer answer(game);
    shell.win().add_source(0);
    // The row is awaited before the busy flag. The window was idle until now, so a wait for "not
    // busy" alone could end before the added root has had any effect.
    ASSERT_TRUE(QTest::qWaitFor([&] { return source_row_count(shell.win()) == 1; }, 20000));
    EXPECT_EQ(shell.win().launcher_root_options(), QStringList{QString::fromStdString(game.string())});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shell.win().busy(); }, 60000));

    // Language and theme are chosen on the page: the flags, then the callback; the save's answer ends it.
    shell.win().text_global().set_english(true);
    shell.win().appearance_changed();
    shell.win().set_light_theme(true);
    shell.win().appearance_changed();
    // appearance_pending() also answers true while the state cannot be borrowed, so this wait ends
    // only when the state was really read and no save is pending.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shell.appearance_pending(); }, 10000));
  }
  {
    // Counted in the stored index and not in the window, which shows that the scan wrote its
    // result and did not just report it.
    auto index = index::open(index_path);
    ASSERT_TRUE(index.ok()) << index.error().chain();
    auto worlds = index::count_kind(index.value(), records::item_kind_index_text(records::ItemKind::World));
    ASSERT_TRUE(worlds.ok()) << worlds.error().chain();
    EXPECT_GE(worlds.value(), 1) << "the root's worlds are in the index";
  }
  RunningShell again(index_path);
  ASSERT_TRUE(again.ok());
  // The row has to come from the stored settings, since nothing is added in this run.
  ASSERT_TRUE(QTest::qWaitFor([&] { return source_row_count(again.win()) == 1; }, 20000));
  EXPECT_TRUE(again.win().text_global().english()) << "the language chosen before the restart";
  EXPECT_TRUE(again.win().light_theme()) << "and the theme";
  again.win().set_current_page(ui::Page::Settings);
  ASSERT_TRUE(QTest::qWaitFor([&] { return again.item("sourceRowLabel") != nullptr; }, 5000));
  // The English kind text shows that the restored language reaches the rows too, beyond the flag
  // checked above.
  EXPECT_EQ(again.item("sourceRowLabel")->property("text").toString(),
            QStringLiteral("Minecraft root  ·  ") + QString::fromStdString(game.string()));
}

// One byte is enough content: pcl.exe written this way is accepted when it is saved below.
void write_file(const std::filesystem::path& path) { std::ofstream(path) << "x"; }

// An empty Minecraft root in the index, a tools folder beside it, and the application started on them
// with the settings page shown.
class LauncherEndToEnd : public ::testing::Test {
 protected:
  // Everything on the disk, the index with its root included, is in place before the shell starts.
  // The ASSERT macros leave only this function on failure, so callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE to stop the test as well.
  void start(std::initializer_list<const char*> tool_files) {
    std::filesystem::create_directories(data_.path() / "minecraft");
    std::filesystem::create_directories(tools_);
    for (const char* name : tool_files) write_file(tools_ / name);
    const std::filesystem::path index_path = data_.path() / "index.db";
    ASSERT_TRUE(test::write_index_with_root(index_path, data_.path() / "minecraft"));
    shell_.emplace(index_path);
    ASSERT_TRUE(shell_->ok());
    // The start-up scan has to be over before a test goes on, or its closing status text could
    // replace the one the test is waiting for.
    ASSERT_TRUE(shell_->idle_with_status(QStringLiteral("扫描完成："))) << shell_->win().status_text().toStdString();
    shell_->win().set_current_page(ui::Page::Settings);
  }

  // The order of these members matters. tools_ is built from data_ and dir_ from tools_, and
  // shell_ comes last so that it is destroyed first and the application is closed before its data
  // folder goes.
  testing::TempDir data_;
  std::filesystem::path tools_ = data_.path() / "tools";
  QString dir_ = QString::fromStdString(tools_.string());
  std::optional<RunningShell> shell_;
};

// Goes through the life of one installation in a single dialog session: a series of refusals that
// must store nothing, then a save, an edit under the same id and a removal. Later steps build on
// the dialog and rows left by earlier ones.
TEST_F(LauncherEndToEnd, LauncherInstallationsAreCheckedStoredEditedAndRemoved) {
  ASSERT_NO_FATAL_FAILURE(start({"pcl.exe", "HMCL.jar", "tool.jar", "notjava"}));
  // A directory and a symbolic link, which start() does not make. The directory serves twice
  // below, as a launcher path and as a Java path that exist but are not files.
  std::filesystem::create_directories(tools_ / "java-dir");
  std::filesystem::create_symlink(tools_ / "pcl.exe", tools_ / "link.exe");
  RunningShell& shell = *shell_;
  MainWindow& win = shell.win();
  const QString dir = dir_;
  struct Case {
    int kind;
    const char* file;
    QString working_dir;
    const char* java;
    const char* message;
  };
  // Kind 0 is PCL2, 1 is HMCL and 2 is PCL CE. Each row is meant to hit one check, so its other
  // fields are acceptable to the checks before it. For example, the fourth row has a good
  // launcher, but its working directory is the plain file notjava.
  const Case refused[] = {
      {0, "missing.exe", dir, "", "路径不可访问："},
      {0, "java-dir", dir, "", "启动器文件不存在"},
      {0, "link.exe", dir, "", "默认不跟随符号链接或重解析点："},
      {0, "pcl.exe", dir + "/notjava", "", "启动器工作目录不可用"},
      {0, "tool.jar", dir, "", "PCL2 / PCL CE 只接受 EXE；HMCL 接受 EXE 或 JAR"},
      {1, "HMCL.jar", dir, "  ", "HMCL JAR 需要指定启动 HMCL 使用的 java.exe 或 javaw.exe"},
      {1, "HMCL.jar", dir, "java-dir", "指定的 Java 文件不可用"},
      {1, "HMCL.jar", dir, "notjava", "请选择 Java 可执行文件"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.message);
    // Without an id the dialog is for a new installation. From the second case on it is still open
    // from the refusal before, so each field is set again.
    win.edit_launcher(QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell.item("launcherEditorCard") != nullptr; }, 5000));
    win.set_launcher_edit_kind(c.kind);
    win.set_launcher_edit_path(dir + "/" + c.file);
    win.set_launcher_edit_working_dir(c.working_dir);
    // Blank Java texts are passed on as they are, so the two spaces of the sixth case reach the
    // check and must count as no Java at all. Other names become full paths: "java-dir" turns into
    // dir + "/java-dir".
    win.set_launcher_edit_java(*c.java == 0 || QString(c.java).trimmed().isEmpty() ? QString(c.java)
                                                                                   : dir + "/" + c.java);
    // Cleared so that the failure text of the previous case cannot satisfy the wait below.
    win.set_status_text(QString());
    win.save_launcher();
    ASSERT_TRUE(QTest::qWaitFor([&] { return win.status_text().startsWith(QStringLiteral("操作失败：")); }, 10000));
    EXPECT_TRUE(win.status_text().contains(QString::fromUtf8(c.message))) << win.status_text().toStdString();
    // Gives a wrong, delayed closing of the dialog time to happen before it is checked.
    QTest::qWait(150);
    EXPECT_TRUE(win.launcher_dialog_open()) << "a refused installation leaves the dialog open";
  }
  EXPECT_EQ(win.launcher_rows()->rowCount(), 0);

  win.set_launcher_edit_kind(0);
  // The trailing space is deliberate: the row label and the reopened dialog below must show the
  // path without it. The dialog is still open from the last refusal, so each field is replaced
  // here, the Java path included.
  win.set_launcher_edit_path(dir + "/pcl.exe ");
  win.set_launcher_edit_working_dir(dir);
  win.set_launcher_edit_java(QString());
  win.save_launcher();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !win.launcher_dialog_open(); }, 10000));
  EXPECT_EQ(win.status_text(), QStringLiteral("启动器配置已保存"));
  ASSERT_EQ(win.launcher_rows()->rowCount(), 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shell.item("launcherRowLabel") != nullptr; }, 5000));
  EXPECT_EQ(shell.item("launcherRowLabel")->property("text").toString(), "PCL2  ·  " + dir + "/pcl.exe");

  // The id is read through the first role after Qt::UserRole, so this depends on the order of the
  // roles in the row model.
  const QString id = win.launcher_rows()->data(win.launcher_rows()->index(0, 0), Qt::UserRole + 1).toString();
  win.edit_launcher(id);
  EXPECT_EQ(win.launcher_edit_path(), dir + "/pcl.exe");
  win.set_launcher_edit_kind(2);
  win.save_launcher();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !win.launcher_dialog_open(); }, 10000));
  // The label is looked up again on each poll, because a changed list may replace the row's item,
  // and there may be none for a moment.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return shell.item("launcherRowLabel") != nullptr &&
               shell.item("launcherRowLabel")->property("text").toString().startsWith("PCL CE");
      },
      5000));
  EXPECT_EQ(win.launcher_rows()->rowCount(), 1) << "edited in place";

  // The id was read before the edit, so this also shows that editing kept it.
  win.remove_launcher(id);
  ASSERT_TRUE(QTest::qWaitFor([&] { return win.launcher_rows()->rowCount() == 0; }, 10000));
}

// A file chosen in the launcher dialog is offered by the kind chosen at the click, lands in its field
// (the program's folder in an empty working directory) and is refused on saving like a typed one.
TEST_F(LauncherEndToEnd, AChosenLauncherFileIsOfferedByKindAndCheckedLikeATypedOne) {
  ASSERT_NO_FATAL_FAILURE(start({"HMCL.jar", "tool.jar", "notjava"}));
  RunningShell& shell = *shell_;
  MainWindow& win = shell.win();
  const QString dir = dir_;
  const QString all_files = QStringLiteral("所有文件 (*)");
  // Purpose 0 chooses the launcher file and 2 the Java file. first_filter is the name filter that
  // must be offered first and be selected at the start.
  struct Case {
    int kind;
    QString typed_path;
    int purpose;
    const char* file;
    QString first_filter;
    const char* message;
  };
  const Case cases[] = {
      {1, QString(), 0, "HMCL.jar", QStringLiteral("EXE / JAR (*.exe *.EXE *.jar *.JAR)"),
       "HMCL JAR 需要指定启动 HMCL 使用的 java.exe 或 javaw.exe"},
      {0, QString(), 0, "tool.jar", QStringLiteral("EXE (*.exe *.EXE)"),
       "PCL2 / PCL CE 只接受 EXE；HMCL 接受 EXE 或 JAR"},
      {1, dir + "/HMCL.jar", 2, "notjava",
       QStringLiteral("Java (java JAVA javaw JAVAW java.exe JAVA.EXE javaw.exe JAVAW.EXE)"), "请选择 Java 可执行文件"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    win.edit_launcher(QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell.item("launcherEditorCard") != nullptr; }, 5000));
    win.set_launcher_edit_kind(c.kind);
    win.set_launcher_edit_path(c.typed_path);
    // With no typed path the working directory starts empty and must be filled from the chosen
    // file's folder. In the Java case it is already set and must stay, so both ways end at dir.
    win.set_launcher_edit_working_dir(c.typed_path.isEmpty() ? QString() : dir);

    // Besides giving the file, the answer records which filters were offered and which was
    // selected, for the checks below.
    FileChooserAnswer answer(tools_ / c.file);
    win.choose_path(c.purpose);
    const QString chosen = dir + "/" + c.file;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (c.purpose == 0 ? win.launcher_edit_path() : win.launcher_edit_java()) == chosen; },
                        10000));
    // The second filter lets any file through. That is how tool.jar can be chosen under an EXE
    // filter, and why saving still has to check the file.
    EXPECT_EQ(answer.offered(), (QStringList{c.first_filter, all_files}));
    EXPECT_EQ(answer.first_selected(), c.first_filter);
    EXPECT_EQ(win.launcher_edit_working_dir(), dir);

    win.set_status_text(QString());
    win.save_launcher();
    ASSERT_TRUE(QTest::qWaitFor([&] { return win.status_text().startsWith(QStringLiteral("操作失败：")); }, 10000));
    EXPECT_TRUE(win.status_text().contains(QString::fromUtf8(c.message))) << win.status_text().toStdString();
    QTest::qWait(150);
    EXPECT_TRUE(win.launcher_dialog_open());
  }
  EXPECT_EQ(win.launcher_rows()->rowCount(), 0);
}

}  // namespace
}  // namespace larkspan::ui::shell
