// The settings page on the real QML: its texts and colours in both languages and themes, the source
// and launcher rows, the buttons and switches with the order in which they write the window and call
// the application, and the message when the page cannot be built.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "settings_helpers.hpp"
#include "ui/support/records_model.hpp"
#include "ui/support/shell_texts.hpp"
#include "window/window_enums.hpp"

namespace larkspan::testing {
namespace {

// Writes the rows straight into the window, with no shell behind them, so the page shows exactly
// these values. Launcher rows and launcher options stand in the same order: index 1 is PCL2 in
// both, which the selector test relies on.
void fill_sources_and_launchers(ui::MainWindow& win) {
  // The second path has Chinese characters and a space, so a test that gets it back from a click
  // also covers such paths on the way through QML.
  win.set_source_rows(records_model({"kind", "path"}, {{QStringLiteral("Minecraft 根目录"), "/home/u/.minecraft"},
                                                       {QStringLiteral("自定义游戏目录"), "/games/整合包 1"}}));
  win.set_launcher_rows(
      records_model({"id", "label", "path"}, {{"launcher-1", QStringLiteral("HMCL（默认）"), "/opt/hmcl/HMCL.jar"},
                                              {"launcher-2", "PCL2", "/opt/pcl/Plain Craft Launcher 2.exe"}}));
  win.set_launcher_root_options({"/home/u/.minecraft"});
  win.set_launcher_options(
      {QStringLiteral("HMCL · /opt/hmcl/HMCL.jar"), QStringLiteral("PCL2 · /opt/pcl/Plain Craft Launcher 2.exe")});
}

// Looks the page up again on each call. Leaving the settings page and coming back builds a new
// one, so a pointer from before must not be used afterwards; call this again instead.
QQuickItem* page_item(WindowHarness& h, const char* name) { return find_item(h.region_item("SettingsPage"), name); }

// The rows a list shows, top to bottom.
std::vector<QQuickItem*> rows_of(QQuickItem* list, const char* row_name) {
  std::vector<QQuickItem*> rows;
  // A Qt Quick list keeps its rows as children of its content item, next to items of its own. The
  // object name picks out the rows, and the visibility check drops rows that exist but are hidden.
  QQuickItem* content = list->property("contentItem").value<QQuickItem*>();
  for (QQuickItem* child : content->childItems()) {
    if (child->objectName() == QLatin1String(row_name) && child->isVisible()) rows.push_back(child);
  }
  // Child order follows creation, not position, so the rows are sorted by y to make index 0 the
  // top one.
  std::sort(rows.begin(), rows.end(), [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
  return rows;
}

// Uses one page for all four looks instead of reopening it, so texts, colours and selectors must
// follow a change while the page is showing.
TEST(SettingsPage, EmptyPageInBothThemesAndLanguages) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  h.win().set_current_page(ui::Page::Settings);
  h.settle();
  ASSERT_TRUE(h.region_exists("SettingsPage"));
  EXPECT_FALSE(h.region_exists("ContentHeader"));
  const QRectF page = h.scene_rect(h.region_item("SettingsPage"));
  // The host item is what loads the page, and its parent is the column around it. Equal left edges
  // and widths mean that neither the host nor the page adds a margin of its own.
  const QRectF column = h.scene_rect(h.item("SettingsPage")->parentItem());
  EXPECT_EQ(page.left(), column.left()) << "20 px inside the content area";
  EXPECT_EQ(page.width(), column.width());
  // The heights are checked with no rows in either list: an empty list must keep its full height
  // and not collapse.
  EXPECT_EQ(page_item(h, "sourceList")->height(), 150);
  EXPECT_EQ(page_item(h, "launcherList")->height(), 120);
  EXPECT_TRUE(rows_of(page_item(h, "sourceList"), "sourceRow").empty());
  EXPECT_TRUE(rows_of(page_item(h, "launcherList"), "launcherRow").empty());

  for (const bool light : {false, true}) {
    for (const bool english : {false, true}) {
      h.win().set_light_theme(light);
      h.text().set_english(english);
      h.settle();
      // Gives each look its own screenshot name, for example "settings-empty-light-en"; the trace
      // puts the same name into failure messages.
      const std::string name = std::string("settings-empty") + (light ? "-light" : "-dark") + (english ? "-en" : "-zh");
      SCOPED_TRACE(name);
      QQuickItem* heading = page_item(h, "settingsHeading");
      EXPECT_EQ(text_of(heading), english ? QStringLiteral("Sources & launchers") : QStringLiteral("目录与启动器设置"));
      EXPECT_EQ(heading->property("color").value<QColor>(), QColor(light ? "#182532" : "#F1F5FA"));
      EXPECT_EQ(text_of(page_item(h, "addRootButton")),
                english ? QStringLiteral("Add Minecraft root") : QStringLiteral("添加 Minecraft 根目录"));
      // Index 0 is Chinese and dark, index 1 English and light. Only the window and the texts were
      // written here, so the selectors must take their index from there.
      EXPECT_EQ(page_item(h, "languageSelector")->property("currentIndex").toInt(), english ? 1 : 0);
      EXPECT_EQ(page_item(h, "themeSelector")->property("currentIndex").toInt(), light ? 1 : 0);
      EXPECT_EQ(page_item(h, "themeSelector")->property("currentText").toString(),
                english ? (light ? "Light" : "Dark") : (light ? QStringLiteral("浅色") : QStringLiteral("深色")));
      EXPECT_EQ(page_item(h, "languageSelector")->property("currentText").toString(),
                english ? QStringLiteral("English") : QStringLiteral("中文"));
      h.save_screenshot(name);
    }
  }
}

// The column is its ten entries and their nine gaps of 10, nothing more: 633 high at its minimum.
TEST(SettingsPage, TheColumnIsItsTenEntriesAndNineGaps) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  h.win().set_current_page(ui::Page::Settings);
  h.settle();
  QQuickItem* column = h.item("settingsColumn");
  ASSERT_NE(column, nullptr);
  // Counts child items of every sort, hidden ones included, so a helper item added to the column
  // fails here even if it takes no space.
  EXPECT_EQ(column->childItems().size(), 10);
  // Nine gaps of 10 make 90, which leaves 543 for the ten entries together. A changed entry height
  // or an additional entry moves this sum.
  EXPECT_EQ(column->implicitHeight(), 633);
}

// Rows are filled before the page is opened, so a page built later must pick up models the window
// already holds.
TEST(SettingsPage, RowsShowKindAndPathAndHandTheirKeysToTheApplication) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  std::vector<QString> removed_sources, edited, removed_launchers;
  h.win().on_remove_source([&](const QString& path) { removed_sources.push_back(path); });
  h.win().on_edit_launcher([&](const QString& id) { edited.push_back(id); });
  h.win().on_remove_launcher([&](const QString& id) { removed_launchers.push_back(id); });
  fill_sources_and_launchers(h.win());
  h.win().set_current_page(ui::Page::Settings);
  h.settle();

  auto sources = rows_of(page_item(h, "sourceList"), "sourceRow");
  ASSERT_EQ(sources.size(), 2u);
  // The second row is read, not the first, so a label that ignores its row's position in the model
  // would be noticed.
  EXPECT_EQ(text_of(find_item(sources[1], "sourceRowLabel")), QStringLiteral("自定义游戏目录  ·  /games/整合包 1"));
  EXPECT_EQ(sources[0]->property("color").value<QColor>(), QColor("#1C2532"));
  auto launchers = rows_of(page_item(h, "launcherList"), "launcherRow");
  ASSERT_EQ(launchers.size(), 2u);
  EXPECT_EQ(text_of(find_item(launchers[0], "launcherRowLabel")),
            QStringLiteral("HMCL（默认）  ·  /opt/hmcl/HMCL.jar"));
  h.save_screenshot("settings-rows-dark-zh");

  // The handlers only record the key and leave the models alone. The rows therefore stay in place
  // after a remove click, and the pointers in sources and launchers can still be used for the busy
  // checks below.
  h.click(find_item(sources[1], "sourceRowRemove"));
  // The launcher clicks take different rows for edit and remove, so a button that sends the key of
  // another row gives a wrong id.
  h.click(find_item(launchers[1], "launcherRowEdit"));
  h.click(find_item(launchers[0], "launcherRowRemove"));
  EXPECT_EQ(removed_sources, std::vector<QString>{QStringLiteral("/games/整合包 1")});
  EXPECT_EQ(edited, std::vector<QString>{"launcher-2"});
  EXPECT_EQ(removed_launchers, std::vector<QString>{"launcher-1"});

  // A running task blocks the source buttons only.
  h.win().set_busy(true);
  h.settle();
  EXPECT_FALSE(page_item(h, "addRootButton")->isEnabled());
  EXPECT_FALSE(page_item(h, "addCustomButton")->isEnabled());
  EXPECT_FALSE(find_item(sources[0], "sourceRowRemove")->isEnabled());
  // The names are checked in a loop with the name in the message, because a bare failure would not
  // tell which control was disabled.
  for (const char* usable : {"addLauncherButton", "aboutButton", "setDefaultLauncherButton", "watchSwitch",
                             "rootSelector", "defaultLauncherSelector", "languageSelector", "themeSelector"}) {
    EXPECT_TRUE(page_item(h, usable)->isEnabled()) << usable;
  }
  EXPECT_TRUE(find_item(launchers[0], "launcherRowEdit")->isEnabled());
  h.win().set_busy(false);

  // English chosen on the page: the shell builds the rows again from the settings, in English.
  ShellTexts shell(h.win());
  // The shell builds rows from its own state, not from the models filled by hand above. Without
  // these settings the switch below would have no sources or launchers to show, and the size
  // checks after it would fail.
  records::Settings& settings = shell.state().settings;
  settings.sources = {{"/home/u/.minecraft", records::SourceKind::Root, {}},
                      {"/games/整合包 1", records::SourceKind::Custom, {"/home/u/.minecraft"}}};
  settings.launchers = {{"launcher-1", records::LauncherKind::Hmcl, "/opt/hmcl/HMCL.jar", "/opt/hmcl",
                         "/home/u/.minecraft"},
                        {"launcher-2", records::LauncherKind::Pcl2, "/opt/pcl/Plain Craft Launcher 2.exe", "/opt/pcl",
                         "/home/u/.minecraft"}};
  settings.default_launcher = "launcher-1";
  h.win().set_light_theme(true);
  // The switch replaces the row models, so the row pointers from before are stale; both vectors
  // are filled again after the window has settled.
  shell.switch_language(true);
  h.settle();
  sources = rows_of(page_item(h, "sourceList"), "sourceRow");
  launchers = rows_of(page_item(h, "launcherList"), "launcherRow");
  ASSERT_EQ(sources.size(), 2u);
  ASSERT_EQ(launchers.size(), 2u);
  EXPECT_EQ(text_of(find_item(sources[0], "sourceRowRemove")), QStringLiteral("Remove"));
  EXPECT_EQ(text_of(find_item(launchers[0], "launcherRowEdit")), QStringLiteral("Edit"));
  EXPECT_EQ(sources[0]->property("color").value<QColor>(), QColor("#FFFFFF"));
  EXPECT_EQ(find_item(sources[0], "sourceRowLabel")->property("color").value<QColor>(), QColor("#344557"));
  h.save_screenshot("settings-rows-light-en");
}

// Adding a launcher has no callback of its own: it goes through the edit callback with an empty
// id, while an existing launcher sends its id.
TEST(SettingsPage, ButtonsCallTheirCallbacks) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  std::vector<int> kinds;
  std::vector<QString> edited;
  int defaults = 0;
  h.win().on_add_source([&](int kind) { kinds.push_back(kind); });
  h.win().on_edit_launcher([&](const QString& id) { edited.push_back(id); });
  h.win().on_set_default_launcher([&] { ++defaults; });
  h.win().set_current_page(ui::Page::Settings);
  h.settle();
  h.click(page_item(h, "addRootButton"));
  h.click(page_item(h, "addCustomButton"));
  h.click(page_item(h, "addLauncherButton"));
  h.click(page_item(h, "setDefaultLauncherButton"));
  // Both add buttons share one callback and differ by the number they pass: 0 for a Minecraft
  // root, 1 for a custom directory.
  EXPECT_EQ(kinds, (std::vector<int>{0, 1}));
  EXPECT_EQ(edited, std::vector<QString>{QString()});
  EXPECT_EQ(defaults, 1);
  // No handler is registered for this button; the window's own flag shows that the click arrived.
  // It comes last, when the other clicks have already been checked.
  h.click(page_item(h, "aboutButton"));
  EXPECT_TRUE(h.win().about_open());
}

// The handler reads the window: the page must have written the new value when it calls.
TEST(SettingsPage, SwitchesAndSelectorsWriteTheWindowBeforeTheyCall) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  std::vector<std::string> seen;
  // Each handler notes the window's values at the moment of the call. Had the page called first
  // and written afterwards, the old value would stand in the list.
  h.win().on_appearance_changed([&] {
    seen.push_back(std::string("appearance english=") + (h.text().english() ? "1" : "0") +
                   " light=" + (h.win().light_theme() ? "1" : "0"));
  });
  h.win().on_set_watching([&] { seen.push_back(std::string("watch=") + (h.win().watch_enabled() ? "1" : "0")); });
  h.win().set_current_page(ui::Page::Settings);
  h.settle();

  // The page starts in Chinese, dark and not watching. The first pick gives "english=1 light=0",
  // the second "english=1 light=1", and the two clicks turn watching on and off again.
  pick_next(h, page_item(h, "languageSelector"));
  EXPECT_EQ(text_of(page_item(h, "settingsHeading")), QStringLiteral("Sources & launchers"));
  pick_next(h, page_item(h, "themeSelector"));
  h.click(page_item(h, "watchSwitch"));
  h.click(page_item(h, "watchSwitch"));
  EXPECT_EQ(seen, (std::vector<std::string>{"appearance english=1 light=0", "appearance english=1 light=1", "watch=1",
                                            "watch=0"}));
  EXPECT_EQ(page_item(h, "themeSelector")->property("currentIndex").toInt(), 1)
      << "the new entry list of the language change did not reset the theme";

  // Values written by the application show on the page.
  h.text().set_english(false);
  h.win().set_light_theme(false);
  h.win().set_watch_enabled(true);
  h.settle();
  // The user has already moved both selectors to 1. If such a choice had cut a selector's link to
  // the window, it would still show 1 here and not 0.
  EXPECT_EQ(page_item(h, "languageSelector")->property("currentIndex").toInt(), 0);
  EXPECT_EQ(page_item(h, "themeSelector")->property("currentIndex").toInt(), 0);
  EXPECT_TRUE(page_item(h, "watchSwitch")->property("checked").toBool());
}

// Goes both ways for each selector: a keyboard pick must reach the window, and a value written to
// the window afterwards must still move the selector.
TEST(SettingsPage, RootAndDefaultLauncherSelectorsAreLinkedBothWays) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  fill_sources_and_launchers(h.win());
  // Replaces the single root option from the fill: with one entry the Down key would have nowhere
  // to go, and the index could not become 1.
  h.win().set_launcher_root_options({"/a", "/b"});
  h.win().set_current_page(ui::Page::Settings);
  h.settle();
  pick_next(h, page_item(h, "rootSelector"));
  EXPECT_EQ(h.win().root_association_index(), 1);
  pick_next(h, page_item(h, "defaultLauncherSelector"));
  EXPECT_EQ(h.win().selected_launcher_index(), 1);
  h.win().set_selected_launcher_index(0);
  h.win().set_root_association_index(0);
  h.settle();
  EXPECT_EQ(page_item(h, "defaultLauncherSelector")->property("currentIndex").toInt(), 0);
  EXPECT_EQ(page_item(h, "rootSelector")->property("currentIndex").toInt(), 0);

  // Leaving and coming back builds a new page on the window's values.
  h.win().set_selected_launcher_index(1);
  h.win().set_current_page(ui::Page::Worlds);
  // Settling between the two page changes lets the old page go before the new one is asked for;
  // set back to back, the changes could pass without a rebuild.
  h.settle();
  h.win().set_current_page(ui::Page::Settings);
  h.settle();
  // A newly built selector must start from the window's index 1 and must not put the window back
  // to its first entry.
  EXPECT_EQ(page_item(h, "defaultLauncherSelector")->property("currentText").toString(),
            QStringLiteral("PCL2 · /opt/pcl/Plain Craft Launcher 2.exe"));
}

TEST(SettingsPage, APageThatCannotBeBuiltSaysSoInTheStatusLine) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  QQuickItem* host = h.item("SettingsPage");
  // The broken address has to be set before the page is opened, so that opening it is what fails.
  host->setProperty("source", QStringLiteral("qrc:/qml/NoSuchSettingsPage.qml"));
  h.win().set_current_page(ui::Page::Settings);
  h.settle();
  // Only the start is compared, up to the address; whatever follows is left open, and the whole
  // text is printed on failure.
  EXPECT_TRUE(h.win().status_text().startsWith(QStringLiteral("操作失败：qrc:/qml/NoSuchSettingsPage.qml")))
      << h.win().status_text().toStdString();
  // The language change alone is not expected to translate the message already shown. Leaving and
  // reopening the page makes the load fail a second time, and that message must be in English.
  h.text().set_english(true);
  h.win().set_current_page(ui::Page::Worlds);
  h.settle();
  h.win().set_current_page(ui::Page::Settings);
  h.settle();
  EXPECT_TRUE(h.win().status_text().startsWith(QStringLiteral("Operation failed: qrc:/qml/NoSuchSettingsPage.qml")))
      << h.win().status_text().toStdString();
}

}  // namespace
}  // namespace larkspan::testing
