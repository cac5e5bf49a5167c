// The binding dialog's handlers and the detection answers: preselection on opening, detection only
// for the latest request and target, typed text kept, and what save and clear send.
#include "settings_fixture.hpp"

#include <functional>

#include "shell/binding_handlers.hpp"

namespace larkspan::ui::shell {
namespace {

// The selected world lies in the second version's own directory, so its version id 1.20 and its
// root lead to index 1 in both the directory and the version list. The tests act through the
// window, read the commands this sends, and play the controller by sending events back. Reading
// commands takes them out of the queue, which is why a test can expect exactly one in each round
// of a loop.
class BindingDialog : public SettingsHandlers {
 protected:
  BindingDialog() {
    settings_ = two_roots_two_launchers();
    apply(settings_);
    UiState& s = state();
    s.version_items = {test_item("version:/mc/versions/1.19", records::ItemKind::Version, "/mc/versions/1.19"),
                       test_item("version:/mc/versions/1.20", records::ItemKind::Version, "/mc/versions/1.20")};
    // The same id as the world's below; together with the root it makes this version the
    // preselected one.
    s.version_items[1].version_id = "1.20";
    s.instance_items = {test_item("instance:/mc", records::ItemKind::Instance, "/mc", "/mc"),
                        test_item("instance:/mc/versions/1.20", records::ItemKind::Instance, "/mc/versions/1.20",
                                  "/mc/versions/1.20")};
    world_ = test_item("world:/mc/versions/1.20/saves/w", records::ItemKind::World, "/mc/versions/1.20/saves/w",
                       "/mc/versions/1.20");
    world_.version_id = "1.20";
    select(world_);
  }

  // The item is held in two places, the state and the window's target id; they are set together so
  // that they name the same one.
  void select(const records::Item& item) {
    state().selected_item = item;
    win_.set_target_item_id(QString::fromStdString(item.id));
  }

  // The detection requests sent so far.
  std::vector<app::command::DetectLaunchScript> detections() { return sent_of<app::command::DetectLaunchScript>(); }

  // Plays the controller's reply. Target key and request number are copied from the given request,
  // so answering an old request yields an outdated reply, and the tick has it handled before this
  // returns.
  void answer(
      const app::command::DetectLaunchScript& request, std::optional<records::LaunchScript> script,
      std::string message = "已识别匹配脚本并保存独立副本；保存关联后可启动，登录失效时需在原启动器重新运行并识别。") {
    send(app::event::ScriptDetected{request.target_key, std::move(message), std::move(script), request.request});
    tick();
  }

  records::Settings settings_;
  records::Item world_;
};

TEST_F(BindingDialog, OpeningPreselectsTheItemsDirectoryAndVersionAndStartsOneDetection) {
  // Text from an earlier use, which opening must clear rather than take for a typed script.
  win_.set_binding_script_path(QStringLiteral("/left/over.bat"));
  win_.open_binding_dialog();
  EXPECT_TRUE(win_.binding_dialog_open());
  EXPECT_EQ(win_.binding_game_dir_index(), 1);
  EXPECT_EQ(win_.binding_target_index(), 1) << "same version id and root";
  EXPECT_EQ(win_.binding_script_path(), QString());
  EXPECT_EQ(win_.binding_message(), QStringLiteral("正在检查所选启动器的上次启动脚本…"));
  auto requests = detections();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].launcher_id, "l2") << "the default launcher is the choice";
  EXPECT_EQ(requests[0].version_id, "version:/mc/versions/1.20");
  EXPECT_EQ(requests[0].game_dir, std::filesystem::path("/mc/versions/1.20"));
  // The key sent has to equal the one computed from the window now, since a reply counts only for
  // the target shown.
  EXPECT_EQ(requests[0].target_key, *current_binding_target(win_, state()));
  // rfind from position 0 returning 0 means "starts with": item, launcher and version are joined
  // by bars, and what follows is left unchecked.
  EXPECT_EQ(requests[0].target_key.rfind("world:/mc/versions/1.20/saves/w|l2|version:/mc/versions/1.20|", 0), 0u);
}

TEST_F(BindingDialog, AnExistingScriptBindingFillsTheFieldsAndStartsNoDetection) {
  records::LaunchMapping mapping;
  mapping.subject_id = world_.id;
  mapping.launcher_id = "l2";
  // Deliberately not the world's own 1.20, so index 0 below can only come from the stored mapping.
  mapping.version_path = "/mc/versions/1.19";
  mapping.script = records::LaunchScript{"/scripts/start.bat", "/scripts"};
  settings_.mappings.push_back(mapping);
  apply(settings_);
  win_.open_binding_dialog();
  EXPECT_EQ(win_.binding_target_index(), 0) << "the bound version wins";
  EXPECT_EQ(win_.binding_script_path(), QStringLiteral("/scripts/start.bat"));
  EXPECT_EQ(win_.binding_working_dir(), QStringLiteral("/scripts"));
  EXPECT_EQ(win_.binding_message(), QStringLiteral("已有脚本关联；自动识别不会覆盖手动填写的脚本。"));
  EXPECT_TRUE(detections().empty());

  // Another target version: both fields emptied and a detection for the new target.
  win_.set_binding_target_index(1);
  // Setting the index alone starts no detection; this call reports the change, as the dialog does
  // after a choice.
  win_.binding_selection_changed();
  EXPECT_EQ(win_.binding_script_path(), QString());
  EXPECT_EQ(win_.binding_working_dir(), QString());
  ASSERT_EQ(detections().size(), 1u);
}

TEST_F(BindingDialog, OnlyTheAnswerToTheLatestRequestForTheShownTargetIsApplied) {
  const records::LaunchScript found{"/pcl/LatestLaunch.bat", "/pcl"};
  // `meanwhile` runs between the request and its reply; `applied` says whether the reply may still
  // fill the fields.
  struct Case {
    const char* what;
    std::function<void()> meanwhile;
    bool applied;
  };
  // Beyond the first, each case breaks one condition: the request is no longer the latest, the
  // dialog is not open, or the target differs in its directory or item.
  const Case cases[] = {
      {"nothing changed", [] {}, true},
      {"another detection started", [this] { win_.detect_launch_script(); }, false},
      {"the dialog was closed", [this] { win_.set_binding_dialog_open(false); }, false},
      {"the game directory changed without a new request", [this] { win_.set_binding_game_dir_index(0); }, false},
      {"the item changed", [this] { select(state().version_items[0]); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Undoes what the previous case changed. Opening again then empties the fields and sends a
    // fresh request.
    win_.set_binding_dialog_open(false);
    win_.set_binding_game_dir_index(1);
    select(world_);
    win_.open_binding_dialog();
    auto requests = detections();
    ASSERT_EQ(requests.size(), 1u);
    win_.set_binding_message(QStringLiteral("before"));
    // The second case sends another detection here; the queue is emptied afterwards so that the
    // next round again counts one.
    c.meanwhile();
    (void)sent();
    // The reply belongs to the first request in each case, also when a newer one has gone out.
    answer(requests[0], found);
    // Compares two truths, so a refused reply must leave the field without the found path and an
    // accepted one must set it.
    EXPECT_EQ(win_.binding_script_path() == QStringLiteral("/pcl/LatestLaunch.bat"), c.applied);
    EXPECT_EQ(win_.binding_working_dir() == QStringLiteral("/pcl"), c.applied);
  }
}

TEST_F(BindingDialog, TextTypedDuringTheDetectionIsKeptAndSaid) {
  win_.open_binding_dialog();
  auto requests = detections();
  ASSERT_EQ(requests.size(), 1u);
  // Only one of the two fields is typed into, yet the found script is kept out of both: they are
  // filled together or not at all.
  win_.set_binding_working_dir(QStringLiteral("/my/dir"));
  answer(requests[0], records::LaunchScript{"/pcl/LatestLaunch.bat", "/pcl"});
  EXPECT_EQ(win_.binding_script_path(), QString());
  EXPECT_EQ(win_.binding_working_dir(), QStringLiteral("/my/dir"));
  EXPECT_EQ(win_.binding_message(), QStringLiteral("手动填写的脚本或工作目录已保留。"));
}

TEST_F(BindingDialog, NoScriptFoundKeepsTheFieldsAndShowsTheMessageInTheWindowLanguage) {
  win_.open_binding_dialog();
  auto requests = detections();
  // Switched after the request went out. The reply still carries the Chinese text, so the English
  // one below shows that it is translated on arrival.
  win_.text_global().set_english(true);
  answer(requests.at(0), std::nullopt, "无法自动识别：请核对目标版本、游戏目录与启动器安装，或手动选择脚本。");
  EXPECT_EQ(win_.binding_script_path(), QString());
  EXPECT_EQ(win_.binding_message(), QStringLiteral("Auto-detection failed. Check the version, game directory and "
                                                   "launcher installation, or select a script manually."));
}

TEST_F(BindingDialog, NoDetectionOrSaveWithoutAFullChoice) {
  // Without versions the dialog still opens, but there is no target to detect or save for.
  state().version_items.clear();
  win_.open_binding_dialog();
  EXPECT_TRUE(detections().empty());
  win_.save_binding();
  // Looks at commands of every kind, so nothing at all may have been sent.
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(win_.status_text(), QStringLiteral("请先添加启动器并扫描可用版本定义"));
  EXPECT_TRUE(win_.binding_dialog_open());
}

TEST_F(BindingDialog, SaveSendsTheTrimmedScriptWithItsFolderAsDefaultWorkingDirectory) {
  struct Case {
    QString script;
    QString working_dir;
    std::optional<records::LaunchScript> expected;
  };
  // A blank script saves none and ignores the directory. "  /s/run.bat \n" is trimmed and gives
  // its folder /s, while a typed " /work " wins over that folder. A bare "run.bat" has no folder,
  // so the name itself fills the directory.
  const Case cases[] = {
      {QStringLiteral("   "), QStringLiteral("/ignored"), std::nullopt},
      {QStringLiteral("  /s/run.bat \n"), QString(), records::LaunchScript{"/s/run.bat", "/s"}},
      {QStringLiteral("/s/run.bat"), QStringLiteral(" /work "), records::LaunchScript{"/s/run.bat", "/work"}},
      {QStringLiteral("run.bat"), QStringLiteral(" "), records::LaunchScript{"run.bat", "run.bat"}},
  };
  // Opened once for all cases, as a save leaves it open until the controller answers. The
  // detection it sends is then discarded.
  win_.open_binding_dialog();
  (void)sent();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script.toStdString());
    win_.set_binding_script_path(c.script);
    win_.set_binding_working_dir(c.working_dir);
    win_.save_binding();
    auto saved = sent_of<app::command::SaveBinding>();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].script, c.expected);
    EXPECT_EQ(saved[0].subject_id, world_.id);
    EXPECT_EQ(saved[0].launcher_id, "l2");
    EXPECT_EQ(saved[0].version_id, "version:/mc/versions/1.20");
    EXPECT_EQ(saved[0].game_dir, std::filesystem::path("/mc/versions/1.20"));
  }
  win_.clear_binding();
  auto cleared = sent_of<app::command::ClearBinding>();
  ASSERT_EQ(cleared.size(), 1u);
  EXPECT_EQ(cleared[0].subject_id, world_.id);
  EXPECT_TRUE(win_.binding_dialog_open()) << "the dialogs close on the controller's answer only";
  // The event waits until the tick, so the launcher dialog opened in between is already there when
  // it is handled, and one event closes both.
  send(app::event::LaunchersChanged{});
  win_.set_launcher_dialog_open(true);
  tick();
  EXPECT_FALSE(win_.binding_dialog_open());
  EXPECT_FALSE(win_.launcher_dialog_open());
}

}  // namespace
}  // namespace larkspan::ui::shell
