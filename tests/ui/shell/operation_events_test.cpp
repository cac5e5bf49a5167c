// The answers of the operation tasks and of the history, as the pump applies them: a preview shown
// only for the dialog's current values, messages that withdraw it, picked folders, the end of an
// execution, the history text, and both shown again in the other language.
#include "operation_fixture.hpp"

#include "operations/plan_basics.hpp"
#include "shell/settings_view.hpp"
#include "window/window_enums.hpp"

namespace larkspan::ui::shell {
namespace {

using OperationEvents = OperationFixture;

// The fingerprint sent with the request comes back with the answer, and the pump compares it with
// the one the open dialog has now. A match stores the plan, writes its description and sets the
// ready flag; anything else leaves the dialog and the status line as they were.
TEST_F(OperationEvents, APreviewIsShownOnlyForTheOpenDialogsCurrentValues) {
  win_.set_target_item_id(QStringLiteral("world:a"));
  win_.open_operation_dialog(ui::OperationAction::Copy, true);
  win_.set_operation_target_path(QStringLiteral("/backup"));
  win_.request_preview();
  const std::string fingerprint = std::get<app::command::PreviewOperation>(sent().at(0)).request.fingerprint;
  const QString previewing = win_.operation_text();

  struct Case {
    const char* name;
    std::function<void()> before;
    bool shown;
  };
  // The order matters, because the target path carries over from case to case: the first leaves
  // "/other", the second returns to "/backup" and so matches the request again. The third still
  // matches and fails only because the dialog is closed.
  const Case cases[] = {
      {"values changed meanwhile", [&] { win_.set_operation_target_path(QStringLiteral("/other")); }, false},
      {"values changed back", [&] { win_.set_operation_target_path(QStringLiteral("/backup")); }, true},
      {"dialog closed", [&] { win_.set_operation_dialog_open(false); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The second case ends with a stored plan and the ready flag set, so each round starts from a
    // dialog that still waits for its preview.
    win_.set_operation_dialog_open(true);
    win_.set_operation_preview_ready(false);
    state().previewed_plan.reset();
    win_.set_operation_text(previewing);
    win_.set_status_text(QString());
    c.before();
    // Read after the case's own change, so that the comparison below measures the effect of the
    // answer alone.
    const QString text_before = win_.operation_text();
    send(app::event::PreviewReady{fingerprint, std::make_unique<records::Plan>(copy_plan_of("world:a"))});
    tick();
    EXPECT_EQ(win_.operation_preview_ready(), c.shown);
    EXPECT_EQ(state().previewed_plan.has_value(), c.shown);
    if (c.shown) {
      EXPECT_EQ(win_.operation_text(), QString::fromStdString(operations::describe_plan(copy_plan_of("world:a"), false)));
      EXPECT_EQ(win_.status_text(), QStringLiteral("预览已生成；核对真实路径并勾选确认后才能执行"));
    } else {
      EXPECT_EQ(win_.operation_text(), text_before);
      EXPECT_TRUE(win_.status_text().isEmpty());
    }
  }
}

TEST_F(OperationEvents, AMessageWithdrawsThePreviewAndShowsTranslated) {
  reach_ready_preview();
  win_.text_global().set_english(true);
  // The message arrives as its Chinese key. The window shows the translation, while last_status
  // keeps the key, from which the line can be shown again in another language.
  send(app::event::OperationMessage{"参数已变化，请重新生成预览。"});
  tick();
  EXPECT_FALSE(win_.operation_preview_ready());
  EXPECT_FALSE(state().previewed_plan.has_value());
  EXPECT_EQ(win_.operation_text(), QStringLiteral("Parameters changed; create a new preview."));
  EXPECT_EQ(win_.status_text(), win_.operation_text());
  EXPECT_EQ(state().last_status, "参数已变化，请重新生成预览。");
}

TEST_F(OperationEvents, APickedFolderGoesToItsFieldAndWithdrawsThePreview) {
  // Purpose 1 fills the backup folder, 0 and 3 the target. The field not picked keeps what the
  // opening and the fixture gave it, so the first case still expects "/backup" as its target.
  const struct {
    uint8_t purpose;
    QString backup, target;
  } cases[] = {{1, QStringLiteral("/picked/b"), QStringLiteral("/backup")},
               {0, QString(), QStringLiteral("/picked/b")},
               {3, QString(), QStringLiteral("/picked/b")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.purpose);
    reach_ready_preview();  // target /backup, no backup folder
    win_.set_operation_text(QStringLiteral("the plan"));
    send(app::event::FolderPicked{"/picked/b", c.purpose});
    tick();
    // The tick only puts the path into its field. The withdrawal is the same reaction to a changed
    // parameter that a typed edit causes, and it is checked after this call.
    react();
    EXPECT_EQ(win_.operation_backup_path(), c.backup);
    EXPECT_EQ(win_.operation_target_path(), c.target);
    EXPECT_FALSE(win_.operation_preview_ready());
    EXPECT_FALSE(win_.operation_confirmed());
    EXPECT_FALSE(state().previewed_plan.has_value());
    EXPECT_EQ(win_.operation_text(), QStringLiteral("参数已变化，请重新生成预览。"));
  }
}

TEST_F(OperationEvents, TheEndOfAnExecutionClosesTheDialogAndReloadsTheListAtOnce) {
  reach_ready_preview();
  // The last query is stamped with the current time, so a reload that waited for some time to pass
  // since that query would not be among the commands of this one tick.
  state().last_query_at = now_;
  send(app::event::OperationReset{});
  tick();
  EXPECT_FALSE(win_.operation_dialog_open());
  EXPECT_FALSE(win_.operation_preview_ready());
  EXPECT_FALSE(state().previewed_plan.has_value());
  auto commands = sent();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_TRUE(is<app::command::ReloadItems>(commands[0]));
}

TEST_F(OperationEvents, HistoryAndPreviewAreShownAgainInTheOtherLanguage) {
  EXPECT_EQ(win_.history_text(), QStringLiteral("正在读取操作记录…"));
  const std::string empty_history = "尚无文件操作记录。备份可在此页恢复；回收站内容请通过 Windows 回收站还原。";
  // The key names the Windows Recycle Bin; Linux shows the desktop Trash.
  const QString linux_empty_history = QStringLiteral(
      "尚无文件操作记录。备份可在此页恢复；回收站内容请在文件管理器或桌面的回收站中还原。");
  send(app::event::HistoryText{empty_history});
  tick();
  EXPECT_EQ(win_.history_text(), linux_empty_history);
  EXPECT_EQ(state().last_history_text, empty_history);
  // A folder with no record renders as no text: the page shows the same empty state.
  win_.set_history_text(QStringLiteral("earlier"));
  send(app::event::HistoryText{""});
  tick();
  EXPECT_EQ(win_.history_text(), linux_empty_history);
  // The key is stored even though the event carried an empty text; without it a change of language
  // would have nothing to translate.
  EXPECT_EQ(state().last_history_text, empty_history);

  reach_ready_preview();
  records::Settings english;
  english.english = true;
  // No new event is sent here: the history comes from its stored key, and the preview text is
  // described anew from the plan kept in the state.
  refresh_all(win_, state(), english);
  EXPECT_EQ(
      win_.history_text(),
      QStringLiteral(
          "No file operations yet. Restore backups here; restore trashed items from the Trash in your file manager."));
  EXPECT_EQ(win_.operation_text(), QString::fromStdString(operations::describe_plan(copy_plan_of("world:b"), true)));
  // Guards the check above, which would prove nothing if both languages gave the same description.
  EXPECT_NE(win_.operation_text(), QString::fromStdString(operations::describe_plan(copy_plan_of("world:b"), false)));
  EXPECT_EQ(win_.status_text(), QStringLiteral("Preview ready. Review the paths and check the confirmation box."));
}

}  // namespace
}  // namespace larkspan::ui::shell
