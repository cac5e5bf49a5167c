// The window by keyboard alone: an open dialog owns the keys and gives the focus back when it closes,
// the sidebar is a stop of the Tab order with its own arrow keys, the row menu opens from the keys,
// and text fields have their editing menu.

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ui/support/window_harness.hpp"
#include "ui/support/world_rows.hpp"
#include "window/content_rows_model.hpp"
#include "window/window_enums.hpp"

namespace larkspan::testing {
namespace {

bool inside(const QQuickItem* item, const QQuickItem* area) {
  for (; item != nullptr; item = item->parentItem()) {
    if (item == area) return true;
  }
  return false;
}

// Every window action the keys could reach behind a dialog, as a list of what was raised.
struct Raised {
  std::vector<std::string> calls;

  void watch(ui::MainWindow& win) {
    win.on_item_key_action([this](int code) { calls.push_back("key " + std::to_string(code)); });
    win.on_row_action([this](const QString& id, int action) {
      calls.push_back("row " + id.toStdString() + " " + std::to_string(action));
    });
    win.on_page_selected([this](int page) { calls.push_back("page " + std::to_string(page)); });
  }
};

// The window's own stand-ins for the shell: the callbacks that open and close dialogs set their flags
// as the shell does.
void open_dialogs_as_the_shell_does(ui::MainWindow& win) {
  win.on_item_key_action([&win](int code) {
    if (code != 2 && code != 5) return;
    win.set_operation_action(code == 2 ? 0 : 3);
    win.set_operation_dialog_open(true);
  });
  win.on_cancel_or_close_operation([&win] { win.set_operation_dialog_open(false); });
  win.on_open_binding_dialog([&win] { win.set_binding_dialog_open(true); });
  win.on_edit_launcher([&win](const QString&) { win.set_launcher_dialog_open(true); });
}

struct DialogCase {
  const char* dialog;  // the region of the dialog
  std::function<void(WindowHarness&)> open;
  const char* first;         // the control that takes the focus when it opens
  const char* button;        // a button of the dialog
  const char* focus_before;  // where the focus was, and comes back to
  std::function<void(WindowHarness&)> close;
};

TEST(DialogKeyboard, AnOpenDialogOwnsTheKeysAndGivesTheFocusBackWhenItCloses) {
  const DialogCase cases[] = {
      {"AboutDialog",
       [](WindowHarness& h) {
         h.win().set_current_page(ui::Page::Settings);
         h.settle();
         h.click(h.item("aboutButton"));
       },
       "exportLicensesButton", "aboutCloseButton", "aboutButton", [](WindowHarness& h) { h.key(Qt::Key_Escape); }},
      // "清空" would empty the list at once: the first focus is on "关闭", and Space presses it.
      {"IssuesDialog", [](WindowHarness& h) { h.click(h.region_item("IssuesButton")); }, "issuesCloseButton",
       "clearIssuesButton", "IssuesButton", [](WindowHarness& h) { h.key(Qt::Key_Space); }},
      {"OperationDialog", [](WindowHarness& h) { h.key(Qt::Key_B, Qt::ControlModifier); }, "targetField",
       "operationCloseButton", "keyScope", [](WindowHarness& h) { h.key(Qt::Key_Escape); }},
      {"OperationDialog", [](WindowHarness& h) { h.key(Qt::Key_F2); }, "newNameField", "operationCloseButton",
       "keyScope", [](WindowHarness& h) { h.key(Qt::Key_Escape); }},
      {"LaunchBindingDialog", [](WindowHarness& h) { h.click(h.item("bind_button")); }, "bindingLauncherSelector",
       "bindingCloseButton", "bind_button", [](WindowHarness& h) { h.key(Qt::Key_Escape); }},
      {"LauncherEditorDialog",
       [](WindowHarness& h) {
         h.win().set_current_page(ui::Page::Settings);
         h.settle();
         h.click(h.item("addLauncherButton"));
       },
       "launcherKindSelector", "launcherEditorCloseButton", "addLauncherButton",
       [](WindowHarness& h) { h.key(Qt::Key_Escape); }},
  };
  for (const DialogCase& c : cases) {
    SCOPED_TRACE(std::string(c.dialog) + " opening on " + c.first);
    WindowHarness h;
    ASSERT_TRUE(h.loaded());
    h.resize(1400, 1000);
    show_world_rows(h.win(), 3);
    h.win().set_issue_count(1);
    h.win().set_target_item_id(QStringLiteral("world:/saves/w1"));
    h.win().set_selected_row(1);
    h.settle();
    open_dialogs_as_the_shell_does(h.win());
    h.item("keyScope")->forceActiveFocus();
    h.settle();

    c.open(h);
    QQuickItem* dialog = h.region_item(c.dialog);
    ASSERT_NE(dialog, nullptr);
    // A loaded button is the item its host holds.
    QQuickItem* focus_before = h.region_item(c.focus_before) ? h.region_item(c.focus_before) : h.item(c.focus_before);
    QQuickItem* first = find_item(dialog, c.first);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(inside(h.window().activeFocusItem(), first)) << "the first control takes the focus";

    // Tab and Shift+Tab go round the dialog's own controls, the same ones either way.
    std::set<QQuickItem*> forward, backward;
    for (const auto& [modifiers, reached] :
         {std::pair{Qt::NoModifier, &forward}, std::pair{Qt::ShiftModifier, &backward}}) {
      for (int i = 0; i < 16; ++i) {
        h.key(Qt::Key_Tab, modifiers);
        QQuickItem* focused = h.window().activeFocusItem();
        EXPECT_TRUE(inside(focused, dialog))
            << "Tab " << i << " left the dialog for " << (focused ? focused->objectName().toStdString() : "nothing");
        reached->insert(focused);
      }
    }
    EXPECT_GE(forward.size(), 2u);
    EXPECT_EQ(forward, backward);

    // Nothing behind the dialog takes a key: no list action, no row menu, no search focus.
    find_item(dialog, c.button)->forceActiveFocus();
    h.settle();
    Raised raised;
    raised.watch(h.win());
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_F, Qt::ControlModifier}, std::pair{Qt::Key_Down, Qt::NoModifier},
          std::pair{Qt::Key_Delete, Qt::NoModifier}, std::pair{Qt::Key_Menu, Qt::NoModifier},
          std::pair{Qt::Key_A, Qt::ControlModifier}}) {
      h.key(key, modifiers);
    }
    EXPECT_TRUE(raised.calls.empty()) << raised.calls.front();
    EXPECT_TRUE(inside(h.window().activeFocusItem(), dialog));
    EXPECT_FALSE(h.item("searchField")->hasActiveFocus());

    open_dialogs_as_the_shell_does(h.win());
    first->forceActiveFocus();
    h.settle();
    c.close(h);
    ASSERT_EQ(h.region_item(c.dialog), nullptr) << "closed";
    EXPECT_EQ(h.window().activeFocusItem(), focus_before) << "the focus is back on " << c.focus_before;
  }
}

// Typed text lands in the dialog's field: the backup's target folder, the rename's new name.
TEST(DialogKeyboard, TextTypedAfterOpeningByKeyGoesIntoTheDialogsField) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  show_world_rows(h.win(), 2);
  h.win().set_target_item_id(QStringLiteral("world:/saves/w0"));
  h.settle();
  open_dialogs_as_the_shell_does(h.win());
  h.item("keyScope")->forceActiveFocus();
  h.key(Qt::Key_B, Qt::ControlModifier);
  h.type("backups");
  EXPECT_EQ(h.win().operation_target_path(), QStringLiteral("backups"));
  h.key(Qt::Key_Escape);
  h.key(Qt::Key_F2);
  h.type("renamed");
  EXPECT_EQ(h.win().operation_new_name(), QStringLiteral("renamed"));
}

// F5 and Escape still work with the focus in a dialog; the dialogs that close together give the focus
// to where it was before the lowest of them opened.
TEST(DialogKeyboard, RefreshAndEscapeWorkInADialogAndStackedDialogsReturnTheFocusOnce) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  int refreshes = 0;
  h.win().on_refresh([&] { ++refreshes; });
  h.win().set_current_page(ui::Page::Settings);
  h.settle();
  h.click(h.item("aboutButton"));
  h.key(Qt::Key_F5);
  EXPECT_EQ(refreshes, 1);
  EXPECT_TRUE(h.win().about_open());
  h.win().set_issues_open(true);
  h.settle();
  EXPECT_TRUE(inside(h.window().activeFocusItem(), h.region_item("IssuesDialog")));
  h.key(Qt::Key_Escape);
  EXPECT_FALSE(h.win().about_open());
  EXPECT_FALSE(h.win().issues_open());
  EXPECT_EQ(h.window().activeFocusItem(), h.item("aboutButton"));
}

TEST(SidebarKeyboard, TabReachesTheSidebarWhereUpAndDownMoveAndEnterOrSpaceChoose) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  Raised raised;
  raised.watch(h.win());
  QQuickItem* list = h.item("navigationList");
  const auto entry = [&] { return list->property("currentIndex").toInt(); };
  const auto framed = [&](int page) {
    return find_item(h.nav_entry(page), "navPill")->property("border").value<QObject*>()->property("width").toInt();
  };

  h.item("keyScope")->forceActiveFocus();
  h.key(Qt::Key_Tab);
  ASSERT_TRUE(inside(h.window().activeFocusItem(), list)) << "the first stop after the frame";
  EXPECT_EQ(entry(), 2) << "starts on the page shown";
  EXPECT_EQ(framed(2), 2);
  for (int i = 0; i < 6; ++i) h.key(Qt::Key_Down);
  EXPECT_EQ(entry(), 8);
  EXPECT_EQ(h.win().current_page(), ui::Page::Worlds) << "moving shows no page yet";
  EXPECT_EQ(framed(2), 0);
  EXPECT_EQ(framed(8), 2);
  h.key(Qt::Key_Return);
  EXPECT_EQ(h.win().current_page(), ui::Page::Settings);
  EXPECT_TRUE(h.region_exists("SettingsPage"));
  EXPECT_TRUE(inside(h.window().activeFocusItem(), list)) << "the list keeps the focus";

  // The ends hold; the arrows never reach the content list's keys.
  for (int i = 0; i < 10; ++i) h.key(Qt::Key_Down);
  EXPECT_EQ(entry(), 12);
  for (int i = 0; i < 15; ++i) h.key(Qt::Key_Up);
  EXPECT_EQ(entry(), 0);
  h.key(Qt::Key_Space);
  EXPECT_EQ(h.win().current_page(), ui::Page::Overview);
  EXPECT_EQ(raised.calls, (std::vector<std::string>{"page 8", "page 0"}));

  // Tab goes on to the search field; leaving drops the list's keyboard entry and its frame.
  h.key(Qt::Key_Tab);
  EXPECT_TRUE(h.item("searchField")->hasActiveFocus());
  EXPECT_EQ(entry(), -1);
  EXPECT_EQ(framed(0), 0);
  h.key(Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_TRUE(inside(h.window().activeFocusItem(), list));
  EXPECT_EQ(entry(), 0);
}

TEST(RowMenuKeyboard, TheMenuKeyAndShiftF10OpenTheTargetRowsMenu) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  h.resize(1400, 1100);
  Raised raised;
  raised.watch(h.win());
  show_world_rows(h.win(), 5);
  h.win().set_target_item_id(QStringLiteral("world:/saves/w1"));
  h.win().set_selected_row(1);
  h.settle();
  QQuickItem* page = h.region_item("ContentPage");
  QObject* menu = page->findChild<QObject*>("rowMenu");
  ASSERT_NE(menu, nullptr);
  const QQuickItem* list = find_item(page, "contentList");

  for (const auto& [key, modifiers] :
       {std::pair{Qt::Key_Menu, Qt::NoModifier}, std::pair{Qt::Key_F10, Qt::ShiftModifier}}) {
    SCOPED_TRACE(key);
    raised.calls.clear();
    h.item("keyScope")->forceActiveFocus();
    h.key(key, modifiers);
    ASSERT_TRUE(menu->property("visible").toBool());
    // At the top left of the row's menu area: x 40 of the second row.
    const QPointF at = page->mapToScene({menu->property("x").toReal(), menu->property("y").toReal()});
    EXPECT_EQ(at, list->mapToScene({40, 74}));
    // The first entry has the focus: five steps down is "备份".
    for (int i = 0; i < 5; ++i) h.key(Qt::Key_Down);
    h.key(Qt::Key_Return);
    EXPECT_FALSE(menu->property("visible").toBool());
    EXPECT_EQ(raised.calls, std::vector<std::string>{"row world:/saves/w1 5"});
    EXPECT_TRUE(h.item("keyScope")->hasActiveFocus()) << "the list has the keys again";
  }

  // Escape closes it without an action; with no target, on the settings page or behind a dialog the
  // keys open nothing.
  raised.calls.clear();
  h.key(Qt::Key_Menu);
  h.key(Qt::Key_Escape);
  EXPECT_FALSE(menu->property("visible").toBool());
  const std::vector<std::function<void()>> no_menu = {
      [&] { h.win().set_target_item_id(QString()); },
      [&] { h.win().set_current_page(ui::Page::Settings); },
      [&] { h.win().set_about_open(true); },
  };
  for (const auto& make : no_menu) {
    h.win().set_target_item_id(QStringLiteral("world:/saves/w1"));
    make();
    h.settle();
    h.item("keyScope")->forceActiveFocus();
    h.key(Qt::Key_Menu);
    QObject* shown = h.region_item("ContentPage") ? h.region_item("ContentPage")->findChild<QObject*>("rowMenu")
                                                  : nullptr;
    EXPECT_TRUE(shown == nullptr || !shown->property("visible").toBool());
    h.win().set_about_open(false);
    h.win().set_current_page(ui::Page::Worlds);
    h.settle();
  }
  EXPECT_TRUE(raised.calls.empty());
}

// A user with a keyboard alone: from the start, to Settings to add a game folder, back to the list,
// a row's menu, a backup named by typing, and back where they were.
TEST(KeyboardOnly, FromTheStartToAFolderChooserARowMenuAndANamedBackup) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  h.resize(1400, 1000);
  show_world_rows(h.win(), 3);
  h.settle();
  open_dialogs_as_the_shell_does(h.win());
  std::vector<int> chooser_kinds;
  h.win().on_add_source([&](int kind) { chooser_kinds.push_back(kind); });
  // The shell's answer to Down: the next row becomes the target.
  h.win().on_item_key_action([&h](int code) {
    if (code == ui::KeyAction::Down) {
      h.win().set_selected_row(h.win().selected_row() + 1);
      h.win().set_target_item_id(QStringLiteral("world:/saves/w%1").arg(h.win().selected_row()));
    } else if (code == ui::KeyAction::Backup) {
      h.win().set_operation_action(ui::OperationAction::Backup);
      h.win().set_operation_dialog_open(true);
    }
  });
  h.win().on_cancel_or_close_operation([&h] { h.win().set_operation_dialog_open(false); });
  const auto tab_to = [&h](const std::function<bool()>& reached, Qt::KeyboardModifiers modifiers) {
    for (int i = 0; i < 30 && !reached(); ++i) h.key(Qt::Key_Tab, modifiers);
    return reached();
  };
  QQuickItem* key_scope = h.item("keyScope");
  QQuickItem* sidebar = h.item("navigationList");
  ASSERT_EQ(h.window().activeFocusItem(), key_scope) << "the frame has the keys at the start";

  h.key(Qt::Key_Tab);
  for (int i = 0; i < 6; ++i) h.key(Qt::Key_Down);
  h.key(Qt::Key_Return);
  ASSERT_EQ(h.win().current_page(), ui::Page::Settings);
  QQuickItem* add_root = h.item("addRootButton");
  ASSERT_TRUE(tab_to([&] { return add_root->hasActiveFocus(); }, Qt::NoModifier));
  h.key(Qt::Key_Space);
  EXPECT_EQ(chooser_kinds, std::vector<int>{0}) << "the folder chooser is asked for";
  EXPECT_TRUE(add_root->hasActiveFocus());

  ASSERT_TRUE(tab_to([&] { return inside(h.window().activeFocusItem(), sidebar); }, Qt::ShiftModifier));
  for (int i = 0; i < 6; ++i) h.key(Qt::Key_Up);
  h.key(Qt::Key_Return);
  ASSERT_EQ(h.win().current_page(), ui::Page::Worlds);
  QQuickItem* list = h.item("contentList");
  ASSERT_TRUE(tab_to([&] { return list->hasActiveFocus(); }, Qt::NoModifier));
  h.key(Qt::Key_Down);
  h.key(Qt::Key_Down);
  ASSERT_EQ(h.win().target_item_id(), QStringLiteral("world:/saves/w1"));

  QObject* menu = h.region_item("ContentPage")->findChild<QObject*>("rowMenu");
  h.key(Qt::Key_Menu);
  EXPECT_TRUE(menu->property("visible").toBool());
  h.key(Qt::Key_Escape);
  EXPECT_FALSE(menu->property("visible").toBool());
  EXPECT_TRUE(list->hasActiveFocus());

  h.key(Qt::Key_B, Qt::ControlModifier);
  ASSERT_TRUE(h.win().operation_dialog_open());
  h.type("/backups/worlds");
  EXPECT_EQ(h.win().operation_target_path(), QStringLiteral("/backups/worlds"));
  h.key(Qt::Key_Escape);
  EXPECT_FALSE(h.win().operation_dialog_open());
  EXPECT_EQ(h.window().activeFocusItem(), list) << "back where the user was";
}

class EditMenu : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(h.loaded()); }

  QObject* menu_of(QQuickItem* field) { return field->findChild<QObject*>("editMenu"); }
  QObject* entry(QQuickItem* field, const char* name) { return field->findChild<QObject*>(name); }
  void choose(QQuickItem* field, const char* name) {
    auto* chosen = qobject_cast<QQuickItem*>(entry(field, name));
    ASSERT_TRUE(chosen->isEnabled()) << name;
    h.click(chosen);
  }
  void right_press(QQuickItem* field) {
    QTest::mouseClick(&h.window(), Qt::RightButton, {}, field->mapToScene({20, field->height() / 2}).toPoint());
    h.settle();
  }

  WindowHarness h;
};

TEST_F(EditMenu, TextFieldsCutCopyPasteAndSelectAllThroughTheirMenu) {
  QQuickItem* search = h.item("searchField");
  QQuickItem* tags = find_item(h.region_item("FilterBar"), "tagFilter");
  search->forceActiveFocus();
  h.type("alpha beta");
  QMetaObject::invokeMethod(search, "select", Q_ARG(int, 0), Q_ARG(int, 5));

  // A right press opens it, with the usual four entries in the window's language.
  right_press(search);
  ASSERT_TRUE(menu_of(search)->property("visible").toBool());
  QStringList titles;
  for (const char* name : {"cutEntry", "copyEntry", "pasteEntry", "selectAllEntry"})
    titles << entry(search, name)->property("text").toString();
  EXPECT_EQ(titles, (QStringList{"剪切", "复制", "粘贴", "全选"}));
  h.text().set_english(true);
  h.settle();
  titles.clear();
  for (const char* name : {"cutEntry", "copyEntry", "pasteEntry", "selectAllEntry"})
    titles << entry(search, name)->property("text").toString();
  EXPECT_EQ(titles, (QStringList{"Cut", "Copy", "Paste", "Select all"}));
  h.key(Qt::Key_Escape);

  // The selection at the moment of the right press is what the entries act on.
  QMetaObject::invokeMethod(search, "select", Q_ARG(int, 0), Q_ARG(int, 5));
  right_press(search);
  choose(search, "copyEntry");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("alpha"));
  EXPECT_TRUE(search->hasActiveFocus()) << "the field has the keys again";

  // The menu key opens it in the field (not the row menu); pasting goes in at the cursor.
  tags->forceActiveFocus();
  h.key(Qt::Key_Menu);
  ASSERT_TRUE(menu_of(tags)->property("visible").toBool());
  EXPECT_FALSE(entry(tags, "cutEntry")->property("enabled").toBool()) << "nothing selected";
  choose(tags, "pasteEntry");
  EXPECT_EQ(h.win().tag_filter_text(), QStringLiteral("alpha"));

  // Shift+F10 too; "全选" then "剪切" empties the field into the clipboard.
  h.key(Qt::Key_F10, Qt::ShiftModifier);
  choose(tags, "selectAllEntry");
  EXPECT_EQ(tags->property("selectedText").toString(), QStringLiteral("alpha"));
  h.key(Qt::Key_F10, Qt::ShiftModifier);
  choose(tags, "cutEntry");
  EXPECT_EQ(h.win().tag_filter_text(), QString());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("alpha"));
  EXPECT_EQ(h.win().search_text(), QStringLiteral("alpha beta")) << "the copy left the search alone";
}

}  // namespace
}  // namespace larkspan::testing

namespace larkspan::testing {
namespace {

// In a dialog's field the menu is the field's own: Escape closes the menu and leaves the dialog open,
// and the field has the keys again.
TEST_F(EditMenu, EscapeClosesAFieldsMenuInADialogBeforeTheDialog) {
  h.win().set_operation_action(ui::OperationAction::Backup);
  h.win().set_operation_dialog_open(true);
  h.settle();
  QQuickItem* field = find_item(h.region_item("OperationDialog"), "targetField");
  ASSERT_TRUE(field->hasActiveFocus());
  h.key(Qt::Key_Menu);
  ASSERT_TRUE(menu_of(field)->property("visible").toBool());
  h.key(Qt::Key_Escape);
  EXPECT_FALSE(menu_of(field)->property("visible").toBool());
  EXPECT_TRUE(h.win().operation_dialog_open());
  EXPECT_TRUE(field->hasActiveFocus());

  // The same for a selector's choice list.
  QQuickItem* selector = find_item(h.region_item("OperationDialog"), "conflictSelector");
  selector->forceActiveFocus();
  h.key(Qt::Key_Space);
  QObject* choices = selector->property("popup").value<QObject*>();
  ASSERT_TRUE(choices->property("visible").toBool());
  h.key(Qt::Key_Escape);
  EXPECT_FALSE(choices->property("visible").toBool());
  EXPECT_TRUE(h.win().operation_dialog_open());
}

}  // namespace
}  // namespace larkspan::testing
