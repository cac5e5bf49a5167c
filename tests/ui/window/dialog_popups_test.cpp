// Choice lists and menus opened from a dialog lie above the dialog and its cover: every selector and
// every field's editing menu of every dialog is opened and an entry chosen with real mouse clicks at
// the entry's place, and the choice is taken. Escape and F5 work in a dialog with any modifier held.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ui/support/window_harness.hpp"
#include "window/window_enums.hpp"

namespace larkspan::testing {
namespace {

// The entry `index` of an open choice list, as drawn.
QQuickItem* choice_entry(QQuickItem* box, int index) {
  // The popup and its list are read through properties, so the private classes of the control are
  // not needed. A closed popup gives null, which the test below uses both to see that the list
  // opened and that it closed again.
  auto* popup = box->property("popup").value<QObject*>();
  if (popup == nullptr || !popup->property("visible").toBool()) return nullptr;
  auto* list = popup->property("contentItem").value<QQuickItem*>();
  if (list == nullptr) return nullptr;
  QQuickItem* entry = nullptr;
  // A list view answers null for a row it has not built, so `entry` starts as null and stays null
  // if the call fails. Check the result before clicking it.
  QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, index));
  return entry;
}

// One row of the selector table: `open` prepares the window and raises the dialog, and `box` is
// the name looked up inside it. `chosen` reads the window's own value, so a choice that changes
// the box but never reaches the window fails.
struct Selector {
  const char* dialog;
  std::function<void(ui::MainWindow&)> open;
  const char* box;
  std::function<int(ui::MainWindow&)> chosen;  // the window's value of the box
};

TEST(DialogPopups, EveryDialogsSelectorsAreChosenWithTheMouse) {
  const QStringList three = {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")};
  // Makes an opener for one action, so operation(4) sets action 4 and then raises the dialog. The
  // number is captured by value because the returned function outlives this call.
  const auto operation = [](int action) {
    return [action](ui::MainWindow& win) {
      win.set_operation_action(action);
      win.set_operation_dialog_open(true);
    };
  };
  // The three binding rows share this opener, so all three lists are filled before the dialog
  // opens and each box has an entry 1 to click.
  const auto binding = [three](ui::MainWindow& win) {
    win.set_launcher_options(three);
    win.set_binding_target_options(three);
    win.set_binding_game_dir_options(three);
    win.set_binding_dialog_open(true);
  };
  const Selector selectors[] = {
      {"OperationDialog", operation(1), "conflictSelector",
       [](ui::MainWindow& w) { return w.operation_conflict_policy(); }},
      {"OperationDialog", operation(0), "conflictSelector",
       [](ui::MainWindow& w) { return w.operation_conflict_policy(); }},
      {"OperationDialog", operation(4), "versionScopeSelector",
       [](ui::MainWindow& w) { return w.operation_version_scope(); }},
      {"LaunchBindingDialog", binding, "bindingLauncherSelector",
       [](ui::MainWindow& w) { return w.selected_launcher_index(); }},
      {"LaunchBindingDialog", binding, "bindingTargetSelector",
       [](ui::MainWindow& w) { return w.binding_target_index(); }},
      {"LaunchBindingDialog", binding, "bindingGameDirSelector",
       [](ui::MainWindow& w) { return w.binding_game_dir_index(); }},
      {"LauncherEditorDialog", [](ui::MainWindow& w) { w.set_launcher_dialog_open(true); }, "launcherKindSelector",
       [](ui::MainWindow& w) { return w.launcher_edit_kind(); }},
      {"LauncherEditorDialog",
       [three](ui::MainWindow& w) {
         w.set_launcher_root_options(three);
         w.set_launcher_dialog_open(true);
       },
       "launcherRootSelector", [](ui::MainWindow& w) { return w.launcher_edit_root_index(); }},
  };
  // Every row gets a window of its own, so no choice or open dialog carries over. A failed ASSERT
  // leaves the whole test, and the rows after it are then not tried; the trace names the row that
  // stopped it.
  for (const Selector& s : selectors) {
    SCOPED_TRACE(std::string(s.dialog) + " " + s.box);
    WindowHarness h;
    ASSERT_TRUE(h.loaded());
    h.resize(1020, 620);
    s.open(h.win());
    h.settle();
    QQuickItem* dialog = h.region_item(s.dialog);
    ASSERT_NE(dialog, nullptr);
    QQuickItem* box = find_item(dialog, s.box);
    ASSERT_NE(box, nullptr);
    // The value must start at 0, or the check for 1 after the click could pass without any choice
    // being made.
    ASSERT_EQ(s.chosen(h.win()), 0);
    h.click(box);
    QQuickItem* entry = choice_entry(box, 1);
    ASSERT_NE(entry, nullptr) << "the list opened";
    h.save_screenshot(std::string("dialog-popup-") + s.box);
    // The click goes to the place where the entry is drawn. If the cover or the card lay above the
    // list, it would take the press and the value would stay 0.
    h.click(entry);
    EXPECT_EQ(s.chosen(h.win()), 1) << "the entry under the pointer was chosen";
    // The same lookup gave an entry before the click, so null now means the popup is no longer
    // visible.
    EXPECT_EQ(choice_entry(box, 1), nullptr) << "and the list closed";
    EXPECT_NE(h.region_item(s.dialog), nullptr) << "the dialog stays";
  }
}

// A right click on a dialog's field opens its editing menu above the dialog; "全选" clicked there
// selects the field's text.
TEST(DialogPopups, EveryDialogFieldsEditMenuIsUsedWithTheMouse) {
  // Three rows share OperationDialog, and the action set by the opener goes with the field that is
  // looked up: Rename with the new name, Copy with the target and Restore with the backup. Set the
  // action and the text before the dialog opens.
  const struct {
    const char* dialog;
    std::function<void(ui::MainWindow&)> open;
    const char* field;
  } fields[] = {
      {"OperationDialog",
       [](ui::MainWindow& w) {
         w.set_operation_action(ui::OperationAction::Rename);
         w.set_operation_new_name("Old World");
         w.set_operation_dialog_open(true);
       },
       "newNameField"},
      {"OperationDialog",
       [](ui::MainWindow& w) {
         w.set_operation_action(ui::OperationAction::Copy);
         w.set_operation_target_path("/backups");
         w.set_operation_dialog_open(true);
       },
       "targetField"},
      {"OperationDialog",
       [](ui::MainWindow& w) {
         w.set_operation_action(ui::OperationAction::Restore);
         w.set_operation_backup_path("/b/w.backup-1");
         w.set_operation_dialog_open(true);
       },
       "backupField"},
      {"LaunchBindingDialog",
       [](ui::MainWindow& w) {
         w.set_binding_script_path("/opt/run.bat");
         w.set_binding_dialog_open(true);
       },
       "bindingScriptField"},
      {"LaunchBindingDialog",
       [](ui::MainWindow& w) {
         w.set_binding_working_dir("/opt");
         w.set_binding_dialog_open(true);
       },
       "bindingWorkingDirField"},
      {"LauncherEditorDialog",
       [](ui::MainWindow& w) {
         w.set_launcher_edit_path("/opt/pcl.exe");
         w.set_launcher_dialog_open(true);
       },
       "launcherPathField"},
  };
  for (const auto& f : fields) {
    SCOPED_TRACE(std::string(f.dialog) + " " + f.field);
    WindowHarness h;
    ASSERT_TRUE(h.loaded());
    f.open(h.win());
    h.settle();
    QQuickItem* dialog = h.region_item(f.dialog);
    ASSERT_NE(dialog, nullptr);
    QQuickItem* field = find_item(dialog, f.field);
    ASSERT_NE(field, nullptr);
    // With an empty field the last check would compare two empty strings and pass even if the menu
    // entry did nothing.
    ASSERT_FALSE(field->property("text").toString().isEmpty());
    // The click needs window coordinates, so a point inside the field is mapped to the scene: a
    // field 32 px high is clicked at (20, 16) of its own area.
    QTest::mouseClick(&h.window(), Qt::RightButton, {}, field->mapToScene({20, field->height() / 2}).toPoint());
    h.settle();
    QQuickItem* select_all = find_item(field, "selectAllEntry");
    // A popup is not an item, and its contents hang visually from the window's overlay, so a
    // lookup among the field's items can miss the entry. The object tree still leads from the
    // field to the menu and from there to the entry.
    if (select_all == nullptr) {
      auto* menu = field->findChild<QObject*>(QStringLiteral("editMenu"));
      ASSERT_NE(menu, nullptr);
      // findChild also finds a menu that exists but is closed, so its visibility is checked
      // separately.
      ASSERT_TRUE(menu->property("visible").toBool()) << "the menu opened";
      select_all = menu->findChild<QQuickItem*>(QStringLiteral("selectAllEntry"));
    }
    ASSERT_NE(select_all, nullptr);
    ASSERT_TRUE(select_all->isVisible());
    h.click(select_all);
    EXPECT_EQ(field->property("selectedText").toString(), field->property("text").toString())
        << "the entry under the pointer was chosen";
  }
}

// Escape and F5 count with Shift, Ctrl, Alt or several held, inside a dialog as outside.
TEST(DialogPopups, EscapeAndRefreshWorkInADialogWithAnyModifier) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  int refreshes = 0;
  h.win().on_refresh([&] { ++refreshes; });
  const Qt::KeyboardModifiers held[] = {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier,
                                        Qt::ControlModifier | Qt::ShiftModifier, Qt::NoModifier};
  // One window serves all five rounds, and the dialog is opened anew in each because Escape closed
  // it in the round before. The last round holds no modifier and is the plain case to compare
  // with.
  for (const Qt::KeyboardModifiers modifiers : held) {
    SCOPED_TRACE(static_cast<int>(modifiers));
    h.win().set_about_open(true);
    h.settle();
    ASSERT_NE(h.region_item("AboutDialog"), nullptr);
    // The counter runs on through the rounds, so each one checks for growth by exactly one: no
    // refresh and a doubled refresh both fail.
    const int before = refreshes;
    // F5 has to come before Escape; the other way round the dialog would be closed and F5 would be
    // tried outside it.
    h.key(Qt::Key_F5, modifiers);
    EXPECT_EQ(refreshes, before + 1);
    h.key(Qt::Key_Escape, modifiers);
    EXPECT_FALSE(h.win().about_open());
  }
}

}  // namespace
}  // namespace larkspan::testing
