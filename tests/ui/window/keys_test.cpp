// The window's keyboard shortcuts: F5, the search focus, Escape over the dialogs and the list keys
// with their page and dialog conditions.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/support/window_harness.hpp"
#include "window/window_enums.hpp"

namespace larkspan::testing {
namespace {

struct Recorder {
  std::vector<std::string> calls;

  void install(ui::MainWindow& win) {
    win.on_refresh([this] { calls.push_back("refresh"); });
    win.on_item_key_action([this](int code) { calls.push_back("key " + std::to_string(code)); });
    win.on_cancel_or_close_operation([this] { calls.push_back("cancel_or_close_operation"); });
  }
};

void set_dialog(ui::MainWindow& win, const std::string& flag, bool open) {
  if (flag == "operation") win.set_operation_dialog_open(open);
  if (flag == "binding") win.set_binding_dialog_open(open);
  if (flag == "launcher") win.set_launcher_dialog_open(open);
  if (flag == "about") win.set_about_open(open);
  if (flag == "issues") win.set_issues_open(open);
}

TEST(WindowKeys, KeysActByPageAndOpenDialogs) {
  const struct {
    int page;
    const char* dialog;  // empty: none open
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* expected;  // empty: nothing raised
  } cases[] = {
      {2, "", Qt::Key_F5, Qt::NoModifier, "refresh"},
      {8, "", Qt::Key_F5, Qt::ShiftModifier, "refresh"},
      {2, "about", Qt::Key_F5, Qt::NoModifier, "refresh"},
      {2, "", Qt::Key_Return, Qt::NoModifier, "key 0"},
      {2, "", Qt::Key_Enter, Qt::ControlModifier, "key 0"},
      {2, "", Qt::Key_C, Qt::ControlModifier, "key 1"},
      {2, "", Qt::Key_F2, Qt::NoModifier, "key 2"},
      {3, "", Qt::Key_B, Qt::ControlModifier, "key 5"},
      {12, "", Qt::Key_Delete, Qt::NoModifier, "key 6"},
      {0, "", Qt::Key_A, Qt::ControlModifier, "key 10"},
      {0, "", Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, "key 11"},
      {9, "", Qt::Key_Up, Qt::NoModifier, "key 12"},
      {11, "", Qt::Key_Down, Qt::ShiftModifier, "key 13"},
      {2, "", Qt::Key_A, Qt::NoModifier, ""},
      {2, "", Qt::Key_B, Qt::NoModifier, ""},
      {6, "", Qt::Key_Delete, Qt::NoModifier, ""},
      {7, "", Qt::Key_Down, Qt::NoModifier, ""},
      {8, "", Qt::Key_Delete, Qt::NoModifier, ""},
      {2, "about", Qt::Key_Delete, Qt::NoModifier, ""},
      {2, "issues", Qt::Key_Down, Qt::NoModifier, ""},
      {2, "operation", Qt::Key_A, Qt::ControlModifier, ""},
      {2, "binding", Qt::Key_Return, Qt::NoModifier, ""},
      {2, "launcher", Qt::Key_F2, Qt::NoModifier, ""},
  };
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  Recorder recorder;
  recorder.install(h.win());
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "page " << c.page << " dialog '" << c.dialog << "' key " << c.key);
    for (const char* flag : {"operation", "binding", "launcher", "about", "issues"}) set_dialog(h.win(), flag, false);
    h.win().set_current_page(c.page);
    if (*c.dialog != '\0') set_dialog(h.win(), c.dialog, true);
    h.item("keyScope")->forceActiveFocus();
    h.settle();
    recorder.calls.clear();
    h.key(c.key, c.modifiers);
    const std::vector<std::string> expected = *c.expected == '\0' ? std::vector<std::string>{}
                                                                  : std::vector<std::string>{c.expected};
    EXPECT_EQ(recorder.calls, expected);
  }
}

TEST(WindowKeys, CtrlFAndCtrlKFocusTheSearchFieldOnEveryPage) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  QQuickItem* search = h.item("searchField");
  for (const auto& [page, key] : {std::pair{8, Qt::Key_K}, std::pair{2, Qt::Key_F}, std::pair{6, Qt::Key_K}}) {
    SCOPED_TRACE(page);
    h.win().set_current_page(page);
    h.item("keyScope")->forceActiveFocus();
    h.settle();
    ASSERT_FALSE(search->hasActiveFocus());
    h.key(key, Qt::ControlModifier);
    EXPECT_TRUE(search->hasActiveFocus());
  }
  // The search field keeps the keys it edits with and passes F5 on; a click on an empty place of
  // the frame takes the focus from it, so that the list keys act again.
  Recorder recorder;
  recorder.install(h.win());
  h.win().set_current_page(ui::Page::Worlds);
  h.settle();
  h.key(Qt::Key_Delete);
  h.key(Qt::Key_F5);
  EXPECT_EQ(recorder.calls, std::vector<std::string>{"refresh"});
  h.click_at({700, 400});
  EXPECT_FALSE(search->hasActiveFocus());
  h.key(Qt::Key_Delete);
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"refresh", "key 6"}));
}

// While a text field of the frame has the focus, the keys it edits with stay with it and act on no
// list item (Enter does nothing); the shortcuts that work everywhere still do.
TEST(WindowKeys, TextFieldsKeepTheirKeys) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  Recorder recorder;
  recorder.install(h.win());
  h.win().set_target_item_id(QStringLiteral("world:/saves/w1"));  // the detail panel and its tags field
  h.settle();
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* text_after;  // the field's text after the key, typed "ab" with the cursor after "a"
    const char* selected_after;
  } kept[] = {
      {Qt::Key_Return, Qt::NoModifier, "ab", ""},
      {Qt::Key_Enter, Qt::NoModifier, "ab", ""},
      {Qt::Key_Up, Qt::NoModifier, "ab", ""},
      {Qt::Key_Down, Qt::NoModifier, "ab", ""},
      {Qt::Key_Down, Qt::ShiftModifier, "ab", ""},
      {Qt::Key_Delete, Qt::NoModifier, "a", ""},
      {Qt::Key_A, Qt::ControlModifier, "ab", "ab"},
      {Qt::Key_C, Qt::ControlModifier, "ab", ""},
      {Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, "ab", ""},
  };
  for (const char* name : {"searchField", "tagFilter", "tags_field"}) {
    for (const auto& k : kept) {
      SCOPED_TRACE(::testing::Message() << name << " key " << k.key << " modifiers " << k.modifiers);
      QQuickItem* field = h.item(name);
      ASSERT_NE(field, nullptr);
      field->setProperty("text", QString());
      h.click(field);
      h.type(QStringLiteral("ab"));
      h.key(Qt::Key_Left);
      ASSERT_TRUE(field->hasActiveFocus());
      recorder.calls.clear();
      h.key(k.key, k.modifiers);
      EXPECT_TRUE(recorder.calls.empty()) << recorder.calls.front();
      EXPECT_TRUE(field->hasActiveFocus());
      EXPECT_EQ(field->property("text").toString(), QString::fromUtf8(k.text_after));
      EXPECT_EQ(field->property("selectedText").toString(), QString::fromUtf8(k.selected_after));
    }
  }
  EXPECT_EQ(h.win().target_item_id(), QStringLiteral("world:/saves/w1"));

  // F5, F2, Ctrl+B, Escape and Ctrl+K act from a field as from anywhere else.
  h.click(h.item("tags_field"));
  recorder.calls.clear();
  h.key(Qt::Key_F5);
  h.key(Qt::Key_F2);
  h.key(Qt::Key_B, Qt::ControlModifier);
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"refresh", "key 2", "key 5"}));
  h.key(Qt::Key_K, Qt::ControlModifier);
  EXPECT_TRUE(h.item("searchField")->hasActiveFocus());
  h.win().set_about_open(true);
  h.settle();
  h.item("searchField")->forceActiveFocus();
  h.key(Qt::Key_Escape);
  EXPECT_FALSE(h.win().about_open());
}

TEST(WindowKeys, TheShellCanAskForTheSearchFocus) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  QQuickItem* search = h.item("searchField");
  ASSERT_FALSE(search->hasActiveFocus());
  emit h.win().focus_search_requested();
  h.settle();
  EXPECT_TRUE(search->hasActiveFocus());
}

// Escape asks the operation dialog to cancel or close and closes the other four, wherever the focus
// is; with no dialog open it changes nothing.
TEST(WindowKeys, EscapeClosesTheOpenDialogsWhateverHoldsTheFocus) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  Recorder recorder;
  recorder.install(h.win());

  h.win().set_operation_dialog_open(true);
  h.win().set_issues_open(true);
  h.win().set_about_open(true);
  h.settle();
  h.key(Qt::Key_Escape);
  EXPECT_EQ(recorder.calls, std::vector<std::string>{"cancel_or_close_operation"});
  EXPECT_FALSE(h.win().issues_open());
  EXPECT_FALSE(h.win().about_open());
  // Closing the operation dialog is its handler's business.
  EXPECT_TRUE(h.win().operation_dialog_open());

  h.win().set_operation_dialog_open(false);
  recorder.calls.clear();
  h.win().set_about_open(true);
  h.settle();
  QQuickItem* close = find_item(h.region_item("AboutDialog"), "aboutCloseButton");
  close->forceActiveFocus();
  h.settle();
  ASSERT_TRUE(close->hasActiveFocus());
  h.key(Qt::Key_Escape);
  EXPECT_FALSE(h.win().about_open());

  h.key(Qt::Key_Escape);
  EXPECT_TRUE(recorder.calls.empty());
  EXPECT_EQ(h.win().current_page(), ui::Page::Worlds);
}

// The frame's keys work from the start, and again without a click once the last dialog has closed.
TEST(WindowKeys, FrameKeysWorkAtStartAndAfterADialogClosed) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  Recorder recorder;
  recorder.install(h.win());
  h.key(Qt::Key_F5);
  h.win().set_issue_count(2);
  h.win().set_issues_open(true);
  h.settle();
  h.click(find_item(h.region_item("IssuesDialog"), "issuesCloseButton"));
  ASSERT_FALSE(h.win().issues_open());
  h.key(Qt::Key_F5);
  h.key(Qt::Key_Down);
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"refresh", "refresh", "key 13"}));
}

}  // namespace
}  // namespace larkspan::testing
