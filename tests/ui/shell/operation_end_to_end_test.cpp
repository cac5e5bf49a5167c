// File operations through the whole program on a copy of a real world: the window with its QML, the
// controller, its index and journals in a fresh data folder, the desktop trash in a test folder.
// Copy and Backup are previewed, confirmed and journaled; Recycle moves the world to the trash with
// its .trashinfo; Restore brings it back from the backup, byte for byte.
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "index/index.hpp"
#include "index/item_query.hpp"
#include "index/settings_row.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"
#include "support/testdata.hpp"
#include "ui/shell/running_shell.hpp"
#include "ui/support/window_harness.hpp"
#include "window/window_enums.hpp"

namespace larkspan::ui::shell {
namespace {

namespace fs = std::filesystem;

constexpr int kWait = 60000;
const QString kOpening = QStringLiteral("填写操作参数后生成预览；此步骤只读取源文件。");

std::string file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Every file and folder under root with its bytes and its permission bits.
using Tree = std::map<std::string, std::pair<std::string, fs::perms>>;
Tree read_tree(const fs::path& root) {
  Tree tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string bytes = entry.is_directory() ? std::string("<dir>") : file_bytes(entry.path());
    tree[entry.path().lexically_relative(root).string()] = {bytes, entry.status().permissions()};
  }
  return tree;
}

class OperationEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path querz = testing::testdata_dir() / "Querz-NBT/src/test/resources/net/querz/nbt";
    if (testing::testdata_dir().empty() || !fs::exists(querz / "level.dat")) {
      GTEST_SKIP() << "shared testdata not available: Querz-NBT level.dat";
    }
    game_ = root_.path() / "game";
    world_ = game_ / "saves" / "Forceblend";
    fs::create_directories(world_ / "data");
    fs::copy_file(querz / "level.dat", world_ / "level.dat");
    fs::copy_file(querz / "io" / "everything.nbt", world_ / "data" / "everything.nbt");
    fs::permissions(world_ / "data" / "everything.nbt", fs::perms::owner_read | fs::perms::group_read);
    fs::create_directories(root_.path() / "xdg");
    fs::create_directories(root_.path() / "backups");
    xdg_.emplace("XDG_DATA_HOME", (root_.path() / "xdg").string());
    original_ = read_tree(world_);

    fs::create_directories(root_.path() / "data");
    index_path_ = root_.path() / "data" / "index.db";
    auto index = index::open(index_path_);
    ASSERT_TRUE(index.ok()) << index.error().chain();
    records::Settings settings;
    settings.sources.push_back(records::Source{game_, records::SourceKind::Custom, {}});
    // The folder watcher would answer each operation's own changes with a refresh of its own, seconds
    // later; one that lands between a preview and its confirmation refuses the confirmation (the index
    // changed), as it should. These tests follow the operations, so nothing is watched.
    settings.watch_enabled = false;
    ASSERT_TRUE(index::save_settings(index.value(), settings).ok());
  }

  void TearDown() override { shell_.reset(); }

  MainWindow& start() {
    shell_.emplace(index_path_);
    MainWindow& win = shell_->win();
    const bool scanned = QTest::qWaitFor(
        [&] { return win.status_text().startsWith(QStringLiteral("扫描完成：")) && !win.busy(); }, kWait);
    EXPECT_TRUE(scanned) << win.status_text().toStdString();
    return win;
  }

  // The world as the index lists it, put on display as the content page does.
  std::string show_world() {
    auto index = index::open(index_path_);
    EXPECT_TRUE(index.ok());
    index::ItemQuery query;
    query.kind = static_cast<uint8_t>(records::ItemKind::World);
    auto items = index::query_items(index.value(), query);
    EXPECT_TRUE(items.ok());
    std::vector<records::Item> worlds;
    for (const records::Item& item : items.value()) {
      if (item.path == world_) worlds.push_back(item);
    }
    EXPECT_EQ(worlds.size(), 1u);
    if (worlds.empty()) return {};
    auto state = shell_->state();
    EXPECT_TRUE(state.has_value());
    (*state)->items = worlds;
    return worlds.front().id;
  }

  // Opens the dialog, lets the page set the parameters, previews, ticks and confirms, and waits for
  // the dialog to close at the end of the execution.
  void run_operation(MainWindow& win, int action, bool selected_only, const std::function<void()>& parameters) {
    win.open_operation_dialog(action, selected_only);
    ASSERT_TRUE(win.operation_dialog_open()) << win.status_text().toStdString();
    QTest::qWait(150);  // the dialog is created and the pump ticks: the opening message stays
    EXPECT_EQ(win.operation_text(), kOpening);
    parameters();
    // The preview button is disabled while a task runs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !win.busy(); }, kWait));
    win.request_preview();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !win.busy(); }, kWait));
    ASSERT_TRUE(win.operation_preview_ready()) << win.operation_text().toStdString();
    win.set_operation_confirmed(true);
    win.confirm_operation();
    EXPECT_TRUE(win.busy());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !win.busy() && !win.operation_dialog_open(); }, kWait))
        << win.operation_text().toStdString();
  }

  testing::TempDir root_;
  std::optional<testing::ScopedEnv> xdg_;
  fs::path game_, world_, index_path_;
  Tree original_;
  std::optional<RunningShell> shell_;
};

TEST_F(OperationEndToEnd, CopyBackupRecycleAndRestoreARealWorld) {
  MainWindow& win = start();
  const std::string id = show_world();
  ASSERT_FALSE(id.empty());
  win.set_target_item_id(QString::fromStdString(id));
  const QString saves = QString::fromStdString((game_ / "saves").string());
  const QString backups = QString::fromStdString((root_.path() / "backups").string());

  // Copy into the same saves folder, keeping both under a numbered name.
  run_operation(win, 1, true, [&] {
    EXPECT_EQ(win.operation_new_name(), QStringLiteral("Forceblend")) << "the item's folder";
    win.set_operation_target_path(saves);
    win.set_operation_conflict_policy(1);
  });
  std::vector<fs::path> copies;
  for (const auto& entry : fs::directory_iterator(game_ / "saves")) {
    if (entry.path() != world_) copies.push_back(entry.path());
  }
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(read_tree(copies[0]), original_);

  // Back up outside the game folder.
  run_operation(win, 3, true, [&] { win.set_operation_target_path(backups); });
  std::vector<fs::path> backup_folders;
  for (const auto& entry : fs::directory_iterator(root_.path() / "backups")) backup_folders.push_back(entry.path());
  ASSERT_EQ(backup_folders.size(), 1u);

  // The history lists both, newest first, without a click.
  ASSERT_TRUE(QTest::qWaitFor([&] { return win.history_text().contains(QStringLiteral("备份 · 已完成")); }, kWait));
  const QString history = win.history_text();
  const qsizetype backup_at = history.indexOf(QStringLiteral(" · 备份 · 已完成"));
  const qsizetype copy_at = history.indexOf(QStringLiteral(" · 复制 · 已完成"));
  EXPECT_GE(copy_at, 0) << history.toStdString();
  EXPECT_LT(backup_at, copy_at) << history.toStdString();

  // Recycle moves the world into the desktop trash with a valid .trashinfo.
  run_operation(win, 4, true, [] {});
  EXPECT_FALSE(fs::exists(world_));
  const fs::path trash = root_.path() / "xdg" / "Trash";
  EXPECT_EQ(read_tree(trash / "files" / "Forceblend"), original_);
  const std::string info = file_bytes(trash / "info" / "Forceblend.trashinfo");
  std::istringstream lines(info);
  std::string header, path_line, date_line;
  std::getline(lines, header);
  std::getline(lines, path_line);
  std::getline(lines, date_line);
  EXPECT_EQ(header, "[Trash Info]");
  EXPECT_EQ(path_line, "Path=" + world_.string()) << "the temporary folder's name needs no escaping";
  ASSERT_EQ(date_line.size(), std::string("DeletionDate=2026-01-01T00:00:00").size()) << date_line;
  EXPECT_EQ(date_line.substr(0, 13), "DeletionDate=");
  EXPECT_EQ(date_line[17], '-');
  EXPECT_EQ(date_line[23], 'T');

  // Restore from the backup brings the world back, byte for byte.
  win.set_target_item_id(QString());
  run_operation(win, 5, false, [&] {
    EXPECT_TRUE(win.operation_new_name().isEmpty());
    win.set_operation_backup_path(QString::fromStdString(backup_folders[0].string()));
    win.set_operation_target_path(saves);
  });
  ASSERT_TRUE(fs::exists(world_));
  EXPECT_EQ(read_tree(world_), original_);
}

// The content page's own controls open the dialog: the batch bar with the ticked items in list
// order, the row menu and the detail panel with the chosen item alone, ticks or not.
TEST_F(OperationEndToEnd, ContentPageOpensTheDialogForTheTickedOrTheChosenItems) {
  fs::copy(world_, game_ / "saves" / "Zephyr", fs::copy_options::recursive);
  fs::copy(world_, game_ / "saves" / "Aster", fs::copy_options::recursive);
  MainWindow& win = start();
  std::vector<std::string> listed;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        auto state = shell_->state();
        if (!state) return false;
        listed.clear();
        for (std::size_t row = 0; row < (*state)->items.size(); ++row) listed.emplace_back((*state)->items.id(row));
        return listed.size() == 3;
      },
      kWait));
  QQuickItem* root = shell_->view()->contentItem();
  const auto press = [&](const char* name) {
    QQuickItem* button = testing::find_item(root, QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    ASSERT_TRUE(QMetaObject::invokeMethod(button, "clicked"));
  };
  const auto targets = [&] {
    auto state = shell_->state();
    return state ? (*state)->operation_targets : std::vector<std::string>{};
  };

  win.toggle_checked(QString::fromStdString(listed[2]));
  win.toggle_checked(QString::fromStdString(listed[0]));
  win.set_batch_action(ui::OperationAction::Backup);
  QTest::qWait(100);
  press("previewOperationButton");
  ASSERT_TRUE(win.operation_dialog_open());
  EXPECT_EQ(targets(), (std::vector<std::string>{listed[0], listed[2]}));
  QTest::qWait(150);
  EXPECT_EQ(win.operation_text(), kOpening);
  ASSERT_NE(testing::find_item(root, QStringLiteral("operationTitle")), nullptr) << "the dialog is shown";
  press("operationCloseButton");
  EXPECT_FALSE(win.operation_dialog_open());

  win.row_action(QString::fromStdString(listed[1]), ui::RowAction::Rename);  // "重命名…" of the row menu
  ASSERT_TRUE(win.operation_dialog_open());
  EXPECT_EQ(targets(), std::vector<std::string>{listed[1]});
  EXPECT_EQ(win.operation_action(), ui::OperationAction::Rename);
  QTest::qWait(150);
  press("operationCloseButton");

  QTest::qWait(100);
  press("recycle_button");  // the detail panel of the chosen row
  ASSERT_TRUE(win.operation_dialog_open());
  EXPECT_EQ(win.operation_action(), ui::OperationAction::Recycle);
  EXPECT_EQ(targets(), std::vector<std::string>{listed[1]});
  press("operationCloseButton");
}

TEST_F(OperationEndToEnd, HistoryPageShowsTheEmptyStateThenAnErrorForAFolderThatCannotBeListed) {
  MainWindow& win = start();
  win.set_current_page(ui::Page::History);
  win.page_selected(ui::Page::History);
  const QString empty = QStringLiteral(
      "尚无文件操作记录。备份可在此页恢复；回收站内容请在文件管理器或桌面的回收站中还原。");
  ASSERT_TRUE(QTest::qWaitFor([&] { return win.history_text() == empty; }, kWait)) << win.history_text().toStdString();

  // The journal folder exists but holds no record: still the empty state.
  fs::create_directories(root_.path() / "data" / "operations");
  win.set_history_text(QString());
  win.reload_history();
  ASSERT_TRUE(QTest::qWaitFor([&] { return win.history_text() == empty; }, kWait));

  // A journal "folder" that is a file cannot be listed: an error in the status line, the text stays.
  fs::remove(root_.path() / "data" / "operations");
  std::ofstream(root_.path() / "data" / "operations") << "not a folder";
  win.reload_history();
  ASSERT_TRUE(QTest::qWaitFor([&] { return win.status_text().startsWith(QStringLiteral("操作失败：")); }, kWait))
      << win.status_text().toStdString();
  EXPECT_EQ(win.history_text(), empty);
}

}  // namespace
}  // namespace larkspan::ui::shell
