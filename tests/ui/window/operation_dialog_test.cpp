// The file-operation dialog on the real QML: title, rows and placeholders by action in both
// languages and themes, the enable rules, the controls linked to the window's values, the callbacks
// it raises, and a creation that writes none of the values the shell has just reset.

#include <gtest/gtest.h>

#include "ui/support/qml_warnings.hpp"
#include "ui/support/shell_texts.hpp"
#include "ui/support/window_harness.hpp"
#include "window/window_enums.hpp"

namespace larkspan::testing {
namespace {

QQuickItem* dialog_part(WindowHarness& h, const char* name) {
  return find_item(h.region_item("OperationDialog"), name);
}

bool row_present(WindowHarness& h, const char* host) {
  QQuickItem* loader = dialog_part(h, host);
  return loader != nullptr && loader->property("active").toBool() && loader->isVisible();
}

void open_dialog(WindowHarness& h, int action) {
  h.win().set_operation_action(action);
  h.win().set_operation_text(QStringLiteral("填写操作参数后生成预览；此步骤只读取源文件。"));
  h.win().set_operation_dialog_open(true);
  h.settle();
}

TEST(OperationDialogWindow, TitleRowsAndPlaceholderFollowTheActionInBothLanguagesAndThemes) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  struct Case {
    int action;
    const char* shot;
    const char* title_zh;
    const char* title_en;
    bool name, backup, target, conflict, scope;
    const char* placeholder_zh;
  };
  const char* content_parent = "已添加游戏目录内对应的内容父目录，例如 saves";
  const Case cases[] = {
      {0, "rename", "重命名", "Rename", true, false, false, true, false, nullptr},
      {1, "copy", "复制", "Copy", false, false, true, true, false, content_parent},
      {2, "move", "移动", "Move", false, false, true, true, false, content_parent},
      {3, "backup", "备份", "Backup", false, false, true, true, false, "游戏目录之外的备份父目录"},
      {4, "recycle", "移入回收站", "Move to Trash", false, false, false, false, true, nullptr},
      {5, "restore", "从备份恢复", "Restore backup", false, true, true, true, false, content_parent},
      {9, nullptr, "从备份恢复", "Restore backup", false, true, true, true, false, content_parent},
  };
  // One ticked item in folder "Alpha": the shell opens the dialog for it with its opening message
  // in the window's language, and names the item's folder as the new name.
  ShellTexts shell(h.win());
  records::Item item;
  item.id = "world:/saves/alpha";
  item.folder = "Alpha";
  shell.state().items = records::ListedItems{item};
  shell.state().checked_ids.insert(item.id);
  for (const bool light : {false, true}) {
    for (const bool english : {false, true}) {
      h.win().set_light_theme(light);
      shell.switch_language(english);
      for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        h.win().open_operation_dialog(c.action, false);
        // A target typed in: the shell then asks for a new preview.
        if (c.target) h.win().set_operation_target_path(QStringLiteral("/games/.minecraft/saves"));
        h.settle();
        const char* message = c.target
                                  ? (english ? "Parameters changed; create a new preview."
                                             : "参数已变化，请重新生成预览。")
                                  : (english
                                         ? "Set the parameters, then create a preview. Preview only reads source files."
                                         : "填写操作参数后生成预览；此步骤只读取源文件。");
        EXPECT_EQ(h.win().operation_text(), QString::fromUtf8(message));
        EXPECT_EQ(dialog_part(h, "operationTitle")->property("text").toString(),
                  QString::fromUtf8(english ? c.title_en : c.title_zh));
        EXPECT_EQ(row_present(h, "NewNameField"), c.name);
        EXPECT_EQ(row_present(h, "RestoreSourceRow"), c.backup);
        EXPECT_EQ(row_present(h, "TargetRow"), c.target);
        EXPECT_EQ(row_present(h, "ConflictSelector"), c.conflict);
        EXPECT_EQ(row_present(h, "VersionScopeSelector"), c.scope);
        if (c.placeholder_zh != nullptr && !english) {
          QQuickItem* field = dialog_part(h, "targetField");
          EXPECT_EQ(field->property("placeholderText").toString(), QString::fromUtf8(c.placeholder_zh));
          EXPECT_EQ(field->property("text").toString(), QStringLiteral("/games/.minecraft/saves"));
        }
        if (c.shot != nullptr) {
          h.save_screenshot(std::string("operation_") + c.shot + (light ? "-light" : "-dark") + (english ? "-en" : "-zh"));
        }
        h.win().set_operation_dialog_open(false);
        h.settle();
      }
    }
  }
}

TEST(OperationDialogWindow, PanelStandsCentredAndThePreviewTakesTheFreeHeight) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  open_dialog(h, 1);
  EXPECT_EQ(h.scene_rect(dialog_part(h, "operationPanel")), QRectF(240, 32, 780, 790 - 64));
  const QRectF area = h.scene_rect(dialog_part(h, "previewArea"));
  const QRectF box = h.scene_rect(dialog_part(h, "reviewCheckBox"));
  const QRectF buttons = h.scene_rect(dialog_part(h, "operationButtons"));
  EXPECT_EQ(area.width(), 736);
  EXPECT_EQ(area.x(), 240 + 22);
  EXPECT_EQ(box.top(), area.bottom() + 12);
  EXPECT_EQ(buttons.top(), box.bottom() + 12);
  EXPECT_EQ(buttons.bottom(), 32 + 790 - 64 - 22);
  // A one-line message stands in the middle of the area.
  const QRectF text = h.scene_rect(dialog_part(h, "previewText"));
  EXPECT_NEAR(text.center().y(), area.center().y(), 1.0);
  // The overlay keeps the page beneath from every click.
  int pages = 0;
  h.win().on_page_selected([&](int) { ++pages; });
  h.click_at({60, 115});
  EXPECT_EQ(pages, 0);
  EXPECT_TRUE(h.win().operation_dialog_open());
}

TEST(OperationDialogWindow, ControlsAreEnabledByPreviewTickAndTask) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  open_dialog(h, 5);
  struct Case {
    bool ready, ticked, busy;
    bool box, confirm;
    const char* close;
  };
  const Case cases[] = {
      {false, true, false, false, false, "关闭"},  // a tick without a preview enables nothing
      {true, false, false, true, false, "关闭"},          {true, true, false, true, true, "关闭"},
      {true, true, true, false, false, "取消未完成部分"}, {false, false, true, false, false, "取消未完成部分"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.ready << c.ticked << c.busy);
    h.win().set_operation_preview_ready(c.ready);
    h.win().set_operation_confirmed(c.ticked);
    h.win().set_busy(c.busy);
    h.settle();
    EXPECT_EQ(dialog_part(h, "reviewCheckBox")->isEnabled(), c.box);
    EXPECT_EQ(dialog_part(h, "reviewCheckBox")->property("checked").toBool(), c.ticked);
    EXPECT_EQ(dialog_part(h, "confirmButton")->isEnabled(), c.confirm);
    EXPECT_EQ(dialog_part(h, "previewButton")->isEnabled(), !c.busy);
    EXPECT_TRUE(dialog_part(h, "operationCloseButton")->isEnabled());
    EXPECT_EQ(dialog_part(h, "operationCloseButton")->property("text").toString(), QString::fromUtf8(c.close));
    for (const char* row_part :
         {"backupField", "chooseBackupButton", "targetField", "chooseTargetButton", "conflictSelector"}) {
      EXPECT_EQ(dialog_part(h, row_part)->isEnabled(), !c.busy) << row_part;
    }
  }
}

TEST(OperationDialogWindow, ControlsWriteTheWindowValuesAndRaiseTheCallbacks) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  int previews = 0, confirms = 0, closes = 0, changes = 0;
  std::vector<int> folders;
  h.win().on_request_preview([&] { ++previews; });
  h.win().on_confirm_operation([&] { ++confirms; });
  h.win().on_cancel_or_close_operation([&] { ++closes; });
  h.win().on_choose_folder([&](int purpose) { folders.push_back(purpose); });
  h.win().on_operation_options_changed([&] { ++changes; });

  h.win().set_operation_new_name(QStringLiteral("alpha"));
  open_dialog(h, 0);
  changes = 0;
  h.click(dialog_part(h, "newNameField"));
  h.type(QStringLiteral("2"));
  EXPECT_EQ(h.win().operation_new_name(), QStringLiteral("alpha2"));
  EXPECT_EQ(changes, 1);

  h.click(dialog_part(h, "previewButton"));
  EXPECT_EQ(previews, 1);
  h.click(dialog_part(h, "reviewCheckBox"));
  EXPECT_FALSE(h.win().operation_confirmed()) << "no preview yet";
  h.win().set_operation_preview_ready(true);
  h.settle();
  h.click(dialog_part(h, "reviewCheckBox"));
  EXPECT_TRUE(h.win().operation_confirmed());
  h.click(dialog_part(h, "confirmButton"));
  EXPECT_EQ(confirms, 1);
  // The shell clears the tick: the box follows.
  h.win().set_operation_confirmed(false);
  h.settle();
  EXPECT_FALSE(dialog_part(h, "reviewCheckBox")->property("checked").toBool());

  h.win().set_operation_action(ui::OperationAction::Restore);
  h.settle();
  h.click(dialog_part(h, "chooseBackupButton"));
  h.click(dialog_part(h, "chooseTargetButton"));
  EXPECT_EQ(folders, (std::vector<int>{1, 0}));
  // A picked folder written by the shell shows in its field.
  h.win().set_operation_backup_path(QStringLiteral("/backups/Alpha.backup-1"));
  h.settle();
  EXPECT_EQ(dialog_part(h, "backupField")->property("text").toString(), QStringLiteral("/backups/Alpha.backup-1"));

  h.click(dialog_part(h, "operationCloseButton"));
  h.key(Qt::Key_Escape);
  EXPECT_EQ(closes, 2);
  EXPECT_TRUE(h.win().operation_dialog_open()) << "closing is the shell's decision";
}

// The shell resets the five values and writes its opening message before it opens the dialog; the
// dialog's creation must not write any of them back, or the message would be replaced at once.
TEST(OperationDialogWindow, CreatingTheDialogChangesNoParameter) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  int changes = 0;
  h.win().on_operation_options_changed([&] { ++changes; });
  for (const int action : {0, 1, 3, 4, 5}) {
    h.win().set_operation_conflict_policy(action % 2);
    h.win().set_operation_version_scope(action % 2);
    h.win().set_operation_new_name(QStringLiteral("Beta"));
    h.settle();  // the reactions to the test's own writes
    changes = 0;
    open_dialog(h, action);
    h.text().set_english(action == 3);  // a new option list in the selectors
    h.settle();
    EXPECT_EQ(changes, 0) << action;
    EXPECT_EQ(h.win().operation_conflict_policy(), action % 2);
    EXPECT_EQ(h.win().operation_version_scope(), action % 2);
    h.win().set_operation_dialog_open(false);
    h.settle();
  }
}

TEST(OperationDialogWindow, ALongPreviewScrollsVerticallyOnly) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  QStringList lines;
  for (int i = 0; i < 256; ++i)
    lines << QStringLiteral("计划源：/games/.minecraft/saves/World %1 → /backups/World %1").arg(i);
  h.win().set_operation_text(lines.join('\n'));
  h.win().set_operation_action(ui::OperationAction::Backup);
  h.win().set_operation_dialog_open(true);
  h.settle();
  QQuickItem* area = dialog_part(h, "previewArea");
  QQuickItem* text = dialog_part(h, "previewText");
  EXPECT_GT(text->height(), area->height());
  // As wide as the area beside its vertical bar: no sideways scrolling, nothing under the bar.
  EXPECT_LE(text->width(), area->property("availableWidth").toReal());
  EXPECT_GE(text->width(), area->property("availableWidth").toReal() - 16);
  EXPECT_LE(text->width(), 736);
  EXPECT_NEAR(h.scene_rect(text).top(), h.scene_rect(area).top(), 1.0) << "starts at its first line";
  h.save_screenshot("operation_long-dark-zh");
}

// As the shell runs it: the dialog opens on its one-line message, then a plan's long description
// arrives. Neither step may feed the text's height back into itself through the area's height.
TEST(OperationDialogWindow, APlanArrivingInTheOpenDialogStartsAtItsTopWithoutABindingLoop) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  QmlWarnings warnings;
  open_dialog(h, 3);
  QQuickItem* area = dialog_part(h, "previewArea");
  QQuickItem* text = dialog_part(h, "previewText");
  EXPECT_NEAR(h.scene_rect(text).center().y(), h.scene_rect(area).center().y(), 1.0);

  QStringList lines;
  for (int i = 0; i < 256; ++i) lines << QStringLiteral("\n存档\n源：/games/.minecraft/saves/World %1").arg(i);
  h.win().set_operation_text(lines.join(QString()));
  h.settle();
  EXPECT_GT(text->height(), area->height());
  EXPECT_NEAR(h.scene_rect(text).top(), h.scene_rect(area).top(), 1.0);
  EXPECT_TRUE(warnings.containing(QStringLiteral("Binding loop")).isEmpty())
      << warnings.containing(QStringLiteral("Binding loop")).join('\n').toStdString();
}

}  // namespace
}  // namespace larkspan::testing
