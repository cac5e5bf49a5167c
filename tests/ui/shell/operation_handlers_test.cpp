// The operation dialog's handlers: which items it works on, its reset on opening, the fingerprint
// that ties a confirmation to its preview, the preview and execution commands, cancel or close, the
// folder choice and the history commands.
#include "operation_fixture.hpp"

#include <QCoreApplication>

#include "operations/plan_basics.hpp"
#include "window/window_enums.hpp"

namespace larkspan::ui::shell {
namespace {

// These texts are compared whole, so a change of wording in the handlers has to be made here as
// well.
const QString kOpening = QStringLiteral("填写操作参数后生成预览；此步骤只读取源文件。");
const QString kSelectFirst = QStringLiteral("请先选中或勾选条目");

using OperationHandlers = OperationFixture;

// Ticked items win over the selected one unless the caller asks for the selected item only. They
// are held in an unordered set, so their order has to come from the list on display: with c and a
// ticked, the targets are a, then c.
TEST_F(OperationHandlers, OpeningTakesTheCheckedItemsInListOrderElseTheSelectedOne) {
  struct Case {
    const char* name;
    int action;
    bool selected_only;
    std::unordered_set<std::string> checked;
    const char* target_item;
    // An empty list is not the same as none: a restore opens with no targets, while a refused
    // opening leaves the dialog shut.
    std::optional<std::vector<std::string>> targets;  // none: refused
    const char* new_name;
  };
  // Ticks that are no longer listed do not fall back to the selected item: with only "world:gone"
  // ticked the opening is refused although "world:a" is selected. A selected item missing from the
  // list is still accepted, but no folder is known for it, so the name field stays empty.
  const Case cases[] = {
      {"checked, in list order",
       ui::OperationAction::Copy,
       false,
       {"world:c", "world:a"},
       "world:b",
       {{"world:a", "world:c"}},
       "Alpha"},
      {"a checked item no longer listed is left out",
       ui::OperationAction::Rename,
       false,
       {"world:gone", "world:b"},
       "",
       {{"world:b"}},
       "Beta"},
      {"no checked item listed", ui::OperationAction::Copy, false, {"world:gone"}, "world:a", std::nullopt, ""},
      {"selected only ignores the checked set",
       ui::OperationAction::Backup,
       true,
       {"world:a"},
       "world:c",
       {{"world:c"}},
       "Gamma"},
      {"nothing checked: the selected item", ui::OperationAction::Recycle, false, {}, "world:b", {{"world:b"}}, "Beta"},
      {"selected item not in the list",
       ui::OperationAction::Rename,
       false,
       {},
       "world:elsewhere",
       {{"world:elsewhere"}},
       ""},
      {"nothing selected", ui::OperationAction::Move, true, {}, "", std::nullopt, ""},
      {"a restore works on no item",
       ui::OperationAction::Restore,
       false,
       {"world:a"},
       "world:b",
       {std::vector<std::string>{}},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    win_.set_operation_dialog_open(false);
    // The "earlier" values are markers: they show which fields a refusal leaves alone and which
    // ones an opening replaces.
    win_.set_status_text(QStringLiteral("earlier"));
    win_.set_operation_text(QStringLiteral("earlier"));
    state().checked_ids = c.checked;
    state().operation_targets = {"earlier"};
    win_.set_target_item_id(QString::fromUtf8(c.target_item));

    win_.open_operation_dialog(c.action, c.selected_only);

    if (!c.targets) {
      EXPECT_FALSE(win_.operation_dialog_open());
      EXPECT_EQ(win_.status_text(), kSelectFirst);
      EXPECT_EQ(win_.operation_text(), QStringLiteral("earlier"));
      // A refusal changes the status line only; the targets of the previous opening stay in place.
      EXPECT_EQ(state().operation_targets, std::vector<std::string>{"earlier"});
      continue;
    }
    EXPECT_TRUE(win_.operation_dialog_open());
    EXPECT_EQ(win_.operation_action(), c.action);
    EXPECT_EQ(state().operation_targets, *c.targets);
    // The field takes the folder of the first target, not its display name: "Alpha", where the
    // fixture's item is named "Display name of Alpha".
    EXPECT_EQ(win_.operation_new_name(), QString::fromUtf8(c.new_name));
    EXPECT_EQ(win_.operation_text(), kOpening);
    EXPECT_EQ(win_.status_text(), QStringLiteral("earlier"));
  }
}

// The values left from the last use are reset; that reset is the dialog's own, not the user's change
// of a parameter, so the opening message stays and the plan of an earlier preview is gone. Both from
// a closed dialog and from one still open.
TEST_F(OperationHandlers, OpeningResetsTheParametersAndKeepsItsOpeningMessage) {
  for (const bool open_before : {false, true}) {
    SCOPED_TRACE(open_before ? "open before" : "closed before");
    reach_ready_preview();
    win_.set_operation_backup_path(QStringLiteral("/old/backup"));
    win_.set_operation_conflict_policy(1);
    win_.set_operation_version_scope(1);
    win_.set_operation_new_name(QStringLiteral("old name"));
    // The edits above count as parameter changes, which withdraw a preview. Plan, ready flag and
    // tick are therefore set once more, so that the opening has all three to clear.
    state().previewed_plan = copy_plan_of("world:b");
    win_.set_operation_preview_ready(true);
    win_.set_operation_confirmed(true);
    win_.set_operation_dialog_open(open_before);
    // The selected item is still "world:b". The name "Gamma" expected below can only come from
    // this tick, not from the selection or the old value.
    state().checked_ids = {"world:c"};

    win_.open_operation_dialog(ui::OperationAction::Rename, false);
    QCoreApplication::processEvents();  // change notifications that come later count as much

    EXPECT_TRUE(win_.operation_dialog_open());
    EXPECT_EQ(win_.operation_text(), kOpening);
    EXPECT_EQ(win_.operation_new_name(), QStringLiteral("Gamma"));
    EXPECT_TRUE(win_.operation_target_path().isEmpty());
    EXPECT_TRUE(win_.operation_backup_path().isEmpty());
    EXPECT_EQ(win_.operation_conflict_policy(), 0);
    EXPECT_EQ(win_.operation_version_scope(), 0);
    EXPECT_FALSE(win_.operation_preview_ready());
    EXPECT_FALSE(win_.operation_confirmed());
    EXPECT_FALSE(state().previewed_plan.has_value());
    win_.set_operation_dialog_open(false);
    state().checked_ids.clear();
  }
}

// A folder name holding characters the field would not show starts with their marks, so that the user
// sees what the check will refuse; a right-to-left name keeps its letters without added isolates.
TEST_F(OperationHandlers, TheRenameFieldShowsWhatTheFolderNameHolds) {
  // A mark is the code point in hexadecimal, at least four digits wide, written as plain text in
  // the character's place: the newline in "two\nlines" gives "two<U+000A>lines".
  const struct {
    const char* folder;
    QString field;
  } cases[] = {
      {"two\nlines", QStringLiteral("two<U+000A>lines")},
      {"New\u200BWorld\x01", QStringLiteral("New<U+200B>World<U+0001>")},
      {"\u05E2\u05D5\u05DC\u05DD 2", QStringLiteral("\u05E2\u05D5\u05DC\u05DD 2")},
      {"\u05E2\u2069x", QStringLiteral("\u05E2<U+2069>x")},
      {"Plain", QStringLiteral("Plain")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    // The odd folder replaces the fixture's three worlds, because the field is filled from the
    // listed item that the selected id finds.
    state().items = {listed_world("world:odd", c.folder)};
    state().checked_ids.clear();
    win_.set_target_item_id(QStringLiteral("world:odd"));
    win_.open_operation_dialog(ui::OperationAction::Rename, true);
    EXPECT_EQ(win_.operation_new_name(), c.field);
    win_.set_operation_dialog_open(false);
  }
}

TEST_F(OperationHandlers, OpeningWhileATaskRunsDoesNothing) {
  win_.set_target_item_id(QStringLiteral("world:a"));
  win_.set_busy(true);
  win_.open_operation_dialog(ui::OperationAction::Copy, true);
  // A restore needs no item, so only the running task can stop this opening.
  win_.open_operation_dialog(ui::OperationAction::Restore, false);
  EXPECT_FALSE(win_.operation_dialog_open());
  EXPECT_TRUE(state().operation_targets.empty());
  // The refusal is silent: asking the user to select something would be wrong, as an item is
  // selected.
  EXPECT_NE(win_.status_text(), kSelectFirst);
}

// The fields stand in a fixed order: targets, action, new name, target path, backup path, conflict
// policy, version scope. Preview and confirmation compare these strings as a whole, so a value
// left out could change after the preview without being noticed.
TEST_F(OperationHandlers, FingerprintIsTheCompactJsonOfTargetsAndParameters) {
  constexpr int kUnknownAction = 7;
  win_.set_operation_action(kUnknownAction);  // kept as it is, although previewed as a restore
  win_.set_operation_new_name(QStringLiteral("新 \"名\"\n\t\\"));
  win_.set_operation_target_path(QStringLiteral(" /目标/ "));
  win_.set_operation_backup_path(QString());
  win_.set_operation_conflict_policy(1);
  win_.set_operation_version_scope(0);
  // Values go in as typed: the spaces around the target path stay, and so does the unknown action
  // 7. Quotes, backslashes, newlines and tabs get their short escapes, while the Chinese
  // characters stay as they are.
  EXPECT_EQ(operation_fingerprint(win_, {"world:a", "mod:x"}),
            "[[\"world:a\",\"mod:x\"],7,\"新 \\\"名\\\"\\n\\t\\\\\",\" /目标/ \",\"\",1,0]");
  win_.set_operation_new_name(QStringLiteral("a\x01"));
  // Other control characters take the four-digit form, and no targets give an empty inner array
  // rather than a missing field.
  EXPECT_EQ(operation_fingerprint(win_, {}), "[[],7,\"a\\u0001\",\" /目标/ \",\"\",1,0]");
}

TEST_F(OperationHandlers, ParameterChangesWithdrawThePreview) {
  // Each edit must differ from what a fresh preview leaves: name "Beta", target "/backup", no
  // backup folder, and 0 for both policy and scope. Setting the same value again would be no
  // change.
  const std::function<void()> edits[] = {
      [&] { win_.set_operation_new_name(QStringLiteral("n")); },
      [&] { win_.set_operation_target_path(QStringLiteral("/elsewhere")); },
      [&] { win_.set_operation_backup_path(QStringLiteral("/b")); },
      [&] { win_.set_operation_conflict_policy(1); },
      [&] { win_.set_operation_version_scope(1); },
  };
  for (const auto& edit : edits) {
    // Every round needs a new preview, as the edit before it has withdrawn the last one. Opening
    // also resets the fields, so one edit does not reach into the next round.
    reach_ready_preview();
    edit();
    react();
    EXPECT_FALSE(win_.operation_preview_ready());
    EXPECT_FALSE(win_.operation_confirmed());
    EXPECT_FALSE(state().previewed_plan.has_value());
    EXPECT_EQ(win_.operation_text(), QStringLiteral("参数已变化，请重新生成预览。"));
  }
  // With the dialog closed the text is left as it is.
  win_.set_operation_dialog_open(false);
  win_.set_operation_text(QStringLiteral("kept"));
  win_.set_operation_new_name(QStringLiteral("other"));
  react();
  EXPECT_EQ(win_.operation_text(), QStringLiteral("kept"));
}

TEST_F(OperationHandlers, PreviewSendsTheRequestOfTheCurrentValuesOnce) {
  // The ids go in out of order, so that the request below has to show list order, a before c.
  state().checked_ids = {"world:c", "world:a"};
  win_.open_operation_dialog(ui::OperationAction::Copy, false);
  constexpr int kUnknownAction = 9;
  // All parameters are set after the opening, because opening resets them.
  win_.set_operation_action(kUnknownAction);
  win_.set_operation_target_path(QStringLiteral("/target parent"));
  win_.set_operation_backup_path(QStringLiteral("/backups/b1"));
  win_.set_operation_conflict_policy(1);
  win_.set_operation_version_scope(1);
  win_.set_operation_new_name(QStringLiteral("Alpha 2"));
  win_.request_preview();
  win_.request_preview();  // busy now: ignored

  EXPECT_TRUE(win_.busy());
  EXPECT_EQ(win_.operation_text(), QStringLiteral("正在后台核对路径和文件哈希…"));
  auto commands = sent();
  ASSERT_EQ(commands.size(), 1u);
  const app::OperationRequest& request = std::get<app::command::PreviewOperation>(commands[0]).request;
  // The unknown action 9 is sent as a restore, yet the fingerprint keeps the 9. A fingerprint
  // built from the request's action would therefore not match the dialog's.
  EXPECT_EQ(request.action, records::Action::Restore);
  EXPECT_EQ(request.conflict, 1);
  EXPECT_EQ(request.scope, operations::VersionScope::WholeInstance);
  EXPECT_EQ(request.item_ids, (std::vector<std::string>{"world:a", "world:c"}));
  EXPECT_EQ(request.target, std::filesystem::path("/target parent"));
  EXPECT_EQ(request.new_name, "Alpha 2");
  EXPECT_EQ(request.restore_source, std::filesystem::path("/backups/b1"));
  EXPECT_EQ(request.fingerprint, operation_fingerprint(win_, {"world:a", "world:c"}));
  // The state keeps its own copy, with which a later confirmation compares the dialog's values.
  EXPECT_EQ(state().preview_fingerprint, request.fingerprint);
}

TEST_F(OperationHandlers, ConfirmExecutesTheStoredPlanOnlyWhenEverythingAgrees) {
  struct Refused {
    const char* name;
    bool ready, ticked, busy;
  };
  // Each case breaks exactly one of the three conditions, so that each is shown to be enough for a
  // refusal.
  for (const Refused& c : {Refused{"no preview", false, true, false}, Refused{"not ticked", true, false, false},
                           Refused{"busy", true, true, true}}) {
    SCOPED_TRACE(c.name);
    reach_ready_preview();
    win_.set_operation_preview_ready(c.ready);
    win_.set_operation_confirmed(c.ticked);
    win_.set_busy(c.busy);
    win_.confirm_operation();
    EXPECT_TRUE(sent().empty());
    // The plan survives these refusals, so the user can still tick the box or wait for the task
    // and then confirm the same preview.
    EXPECT_TRUE(state().previewed_plan.has_value());
    // Opening does nothing while busy, so a flag left set would make the next
    // reach_ready_preview() fail.
    win_.set_busy(false);
  }

  reach_ready_preview();
  win_.confirm_operation();
  win_.confirm_operation();  // busy now: ignored
  auto commands = sent();
  ASSERT_EQ(commands.size(), 1u);
  // The command carries the stored plan itself, not the dialog's values, so what runs is what was
  // previewed.
  EXPECT_EQ(std::get<app::command::ExecuteOperation>(commands[0]).plan, copy_plan_of("world:b"));
  EXPECT_TRUE(win_.busy());
  EXPECT_FALSE(win_.operation_preview_ready());
  EXPECT_FALSE(win_.operation_confirmed());
  // The plan leaves the state as it is sent, so one preview cannot be executed twice.
  EXPECT_FALSE(state().previewed_plan.has_value());
  EXPECT_EQ(win_.operation_text(), QStringLiteral("正在执行；可取消尚未提交的部分。"));
}

TEST_F(OperationHandlers, ConfirmAfterTheParametersChangedExecutesNothing) {
  reach_ready_preview();
  // Written straight into the state, this leaves the ready flag, the tick and the plan in place,
  // so that the confirmation's own comparison is what refuses. The dialog holds "Beta" and
  // "/backup" where this string has an empty name and "/other".
  state().preview_fingerprint = "[[\"world:b\"],1,\"\",\"/other\",\"\",0,0]";  // a preview of other values
  win_.confirm_operation();
  EXPECT_TRUE(sent().empty());
  EXPECT_FALSE(win_.busy());
  EXPECT_FALSE(win_.operation_preview_ready());
  EXPECT_FALSE(win_.operation_confirmed());
  EXPECT_FALSE(state().previewed_plan.has_value());
  // The wording differs by one word from the message for an edited parameter (已改变 here, 已变化
  // there), so the check tells which of the two paths wrote it.
  EXPECT_EQ(win_.operation_text(), QStringLiteral("参数已改变，请重新生成预览。"));

  // Matching values but no plan kept: nothing happens.
  reach_ready_preview();
  // The flag and the tick still say ready, so the missing plan is the only reason left to refuse.
  // Busy must stay clear, as no task would ever end to reset it.
  state().previewed_plan.reset();
  win_.confirm_operation();
  EXPECT_TRUE(sent().empty());
  EXPECT_FALSE(win_.busy());
}

// When the controller has ended, neither a preview nor an execution leaves the dialog busy: it says
// why nothing happens, in the dialog as in the status line.
TEST_F(OperationHandlers, ACommandThatCannotBeSentClearsBusyAndSaysSoInTheDialog) {
  const QString stopped = QStringLiteral("操作失败：后台服务已停止");
  reach_ready_preview();
  // Done only after the preview is ready, since the fixture needs the channel to read the preview
  // command.
  commands_.reset();  // the controller's end of the channel is gone
  win_.confirm_operation();
  EXPECT_FALSE(win_.busy());
  EXPECT_EQ(win_.operation_text(), stopped);
  EXPECT_EQ(win_.status_text(), stopped);

  // The text is emptied because the failed confirmation has already left the same message there,
  // and the check after the preview could pass on it.
  win_.set_operation_text(QString());
  win_.request_preview();
  EXPECT_FALSE(win_.busy());
  EXPECT_EQ(win_.operation_text(), stopped);
  EXPECT_FALSE(win_.operation_preview_ready());
}

// One handler serves both buttons' purposes: it closes the dialog and drops the preview in either
// state, and raises the flag shared with the task only when there is one to stop.
TEST_F(OperationHandlers, CancelOrCloseSetsTheCancelFlagOnlyWhileATaskRuns) {
  for (const bool busy : {false, true}) {
    SCOPED_TRACE(busy ? "busy" : "idle");
    reach_ready_preview();
    // The flag is shared by both rounds, so it is lowered before the call under test.
    cancel_->store(false);
    win_.set_busy(busy);
    win_.cancel_or_close_operation();
    EXPECT_EQ(cancel_->load(), busy);
    EXPECT_FALSE(win_.operation_dialog_open());
    EXPECT_FALSE(win_.operation_preview_ready());
    EXPECT_FALSE(win_.operation_confirmed());
    EXPECT_FALSE(state().previewed_plan.has_value());
    EXPECT_EQ(state().operation_targets, std::vector<std::string>{"world:b"}) << "kept until the next opening";
    win_.set_busy(false);
  }
}

TEST_F(OperationHandlers, FolderChoiceAndHistorySendTheirCommands) {
  win_.choose_folder(ui::FilePurpose::LauncherWorkingDir);
  win_.choose_folder(ui::FilePurpose::LauncherProgram);
  constexpr int kUnknownPurpose = 7;
  // An unknown purpose is sent as 0, the purpose whose picked folder goes into the target field; 1
  // goes into the backup field.
  win_.choose_folder(kUnknownPurpose);
  win_.reload_history();
  win_.open_history_folder();
  auto commands = sent();
  // All five arrive in the order of the calls. None of them sets busy, so none holds back the
  // next.
  ASSERT_EQ(commands.size(), 5u);
  EXPECT_EQ(std::get<app::command::PickFolder>(commands[0]).purpose, 1u);
  EXPECT_EQ(std::get<app::command::PickFolder>(commands[1]).purpose, 0u);
  EXPECT_EQ(std::get<app::command::PickFolder>(commands[2]).purpose, 0u);
  EXPECT_TRUE(is<app::command::LoadHistory>(commands[3]));
  EXPECT_TRUE(is<app::command::OpenHistoryFolder>(commands[4]));
  EXPECT_FALSE(win_.busy()) << "the history is read without taking the task flag";
}

}  // namespace
}  // namespace larkspan::ui::shell
