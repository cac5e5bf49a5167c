// What assistive technology reads and does in the window: every text a sighted user reads is there
// with its role and its text as name, every button answers the accessible press as a click, every
// combo box opens by it, and every check box's accessible toggle reaches the window property behind it.

#include <QAccessible>
#include <QQuickItem>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ui/support/accessibility_on.hpp"
#include "ui/support/records_model.hpp"
#include "ui/support/window_harness.hpp"
#include "version/version.hpp"
#include "window/content_rows_model.hpp"
#include "window/space_models.hpp"
#include "window/window_enums.hpp"

namespace larkspan::testing {
namespace {

struct Exposed {
  QAccessibleInterface* iface;
  QQuickItem* item;
};

// The tree as an assistive-technology bridge reads it from the window, in its order.
std::vector<Exposed> exposed(QQuickWindow& window) {
  std::vector<Exposed> found;
  std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* iface) {
    if (auto* item = qobject_cast<QQuickItem*>(iface->object())) found.push_back({iface, item});
    if (iface->role() == QAccessible::ComboBox) return;  // its parts are the combo box's own
    for (int i = 0; i < iface->childCount(); ++i) {
      if (QAccessibleInterface* child = iface->child(i)) walk(child);
    }
  };
  walk(QAccessible::queryAccessibleInterface(&window));
  return found;
}

bool shown(const QQuickItem* item) {
  for (const QQuickItem* it = item; it != nullptr; it = it->parentItem()) {
    if (!it->isVisible() || it->opacity() == 0.0) return false;
  }
  return item->width() > 0 && item->height() > 0;
}

bool has_word(const QString& text) {
  for (const QChar c : text) {
    if (c.isLetterOrNumber()) return true;
  }
  return false;
}

void fill_rows(ui::MainWindow& win) {
  std::vector<ui::ContentRowData> rows;
  for (const char* title : {"Testa", "AppleSkin", "Just Enough Items"}) {
    ui::ContentRowData row;
    row.available = true;
    row.id = QStringLiteral("mod:/mods/%1.jar").arg(QString::fromUtf8(title));
    row.kind = QStringLiteral("模组");
    row.title = QString::fromUtf8(title);
    row.size = QStringLiteral("1.2 MiB");
    row.path = QStringLiteral("/games/mods/%1.jar").arg(QString::fromUtf8(title));
    rows.push_back(row);
  }
  win.set_item_rows(std::make_unique<ui::ContentRowsModel>(std::move(rows)));
}

struct Scene {
  const char* name;
  std::function<void(WindowHarness&)> show;
};

// Each page, the detail panel and each dialog, over rows with real mod names.
const std::vector<Scene>& scenes() {
  static const std::vector<Scene> all = {
      {"content list with the detail panel",
       [](WindowHarness& h) {
         h.win().set_current_page(ui::Page::Mods);
         h.win().set_target_item_id(QStringLiteral("mod:/mods/AppleSkin.jar"));
         h.win().set_detail_title(QStringLiteral("AppleSkin"));
       }},
      {"overview", [](WindowHarness& h) { h.win().set_current_page(ui::Page::Overview); }},
      {"storage", [](WindowHarness& h) { h.win().set_current_page(ui::Page::Storage); }},
      {"history", [](WindowHarness& h) { h.win().set_current_page(ui::Page::History); }},
      {"settings", [](WindowHarness& h) { h.win().set_current_page(ui::Page::Settings); }},
      {"about",
       [](WindowHarness& h) {
         h.win().set_current_page(ui::Page::Settings);
         h.win().set_about_open(true);
       }},
      {"issues",
       [](WindowHarness& h) {
         h.win().set_issue_count(1);
         h.win().set_issues_open(true);
       }},
      {"backup",
       [](WindowHarness& h) {
         h.win().set_operation_action(ui::OperationAction::Backup);
         h.win().set_operation_text(QStringLiteral("备份 AppleSkin 到 /backups"));
         h.win().set_operation_preview_ready(true);
         h.win().set_operation_dialog_open(true);
       }},
      {"rename",
       [](WindowHarness& h) {
         h.win().set_operation_action(ui::OperationAction::Rename);
         h.win().set_operation_dialog_open(true);
       }},
      {"launch binding", [](WindowHarness& h) { h.win().set_binding_dialog_open(true); }},
      {"launcher editor",
       [](WindowHarness& h) {
         h.win().set_current_page(ui::Page::Settings);
         h.win().set_launcher_dialog_open(true);
       }},
  };
  return all;
}

class WindowAccessibility : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(h.loaded());
    h.resize(1400, 1000);
    fill_rows(h.win());
    h.settle();
  }

  void show(const Scene& scene) {
    h.win().set_about_open(false);
    h.win().set_issues_open(false);
    h.win().set_operation_dialog_open(false);
    h.win().set_binding_dialog_open(false);
    h.win().set_launcher_dialog_open(false);
    h.win().set_target_item_id(QString());
    h.win().set_current_page(ui::Page::Worlds);
    h.settle();
    scene.show(h);
    h.settle();
  }

  // The elements of a role that are on screen, in the tree's order.
  std::vector<Exposed> shown_of_role(QAccessible::Role role) {
    std::vector<Exposed> found;
    for (const Exposed& e : exposed(h.window())) {
      if (e.iface->role() == role && shown(e.item)) found.push_back(e);
    }
    return found;
  }

  WindowHarness h;
  AccessibilityOn accessibility;
};

// A shown text is read either as a text of its own (static text named by what it shows) or as the
// name of the element it lies in (a button's label, a row's title, a field's placeholder).
TEST_F(WindowAccessibility, EveryShownTextIsReadWithItsRoleAndTextAsName) {
  for (const Scene& scene : scenes()) {
    SCOPED_TRACE(scene.name);
    show(scene);
    const std::vector<Exposed> tree = exposed(h.window());
    std::vector<QQuickItem*> texts;
    std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
      if (item->inherits("QQuickText") && shown(item) && has_word(item->property("text").toString())) {
        texts.push_back(item);
      }
      for (QQuickItem* child : item->childItems()) collect(child);
    };
    collect(h.window().contentItem());
    ASSERT_FALSE(texts.empty());
    for (QQuickItem* text : texts) {
      const QString shown_text = text->property("text").toString();
      bool read = false;
      for (const Exposed& e : tree) {
        const QString name = e.iface->text(QAccessible::Name);
        if (e.item == text) {
          read = e.iface->role() == QAccessible::StaticText && name == shown_text;
          break;
        }
        if (e.item->isAncestorOf(text) && name == shown_text) read = true;
      }
      EXPECT_TRUE(read) << "not read: \"" << shown_text.toStdString() << "\" (" << text->objectName().toStdString()
                        << ")";
    }
  }
}

// The names a screen-reader user finds things by.
TEST_F(WindowAccessibility, RowsPagesAndDialogsAreNamedByWhatTheyShow) {
  struct Case {
    const char* scene;
    QAccessible::Role role;
    const char* name;
  };
  const std::string about_name = "Larkspan " + std::string(program_version());
  const Case cases[] = {
      {"content list with the detail panel", QAccessible::ListItem, "模组 · AppleSkin"},
      {"content list with the detail panel", QAccessible::ListItem, "模组 · Just Enough Items"},
      {"content list with the detail panel", QAccessible::CheckBox, "模组 · Testa"},
      {"content list with the detail panel", QAccessible::StaticText, "全部模组"},
      {"content list with the detail panel", QAccessible::StaticText, "MINECRAFT"},
      {"content list with the detail panel", QAccessible::StaticText, "AppleSkin"},
      {"content list with the detail panel", QAccessible::CheckBox, "收藏"},
      {"settings", QAccessible::StaticText, "目录与启动器设置"},
      {"settings", QAccessible::CheckBox, "监控目录变化并自动更新大小"},
      {"about", QAccessible::Dialog, about_name.c_str()},
      {"backup", QAccessible::CheckBox, "我已核对真实路径及操作范围，确认执行"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + ": " + c.name);
    for (const Scene& scene : scenes()) {
      if (std::string(scene.name) == c.scene) show(scene);
    }
    bool found = false;
    for (const Exposed& e : shown_of_role(c.role))
      found = found || e.iface->text(QAccessible::Name) == QString::fromUtf8(c.name);
    EXPECT_TRUE(found);
  }
}

// The content list is read by the title of its page, in the user's language, as the heading shows it.
TEST_F(WindowAccessibility, TheContentListIsNamedByItsPageTitleInTheUsersLanguage) {
  const struct {
    ui::Page::Value page;
    const char* chinese;
    const char* english;
  } cases[] = {
      {ui::Page::Overview, "总览 / 全局搜索", "Overview / global search"},
      {ui::Page::Worlds, "全部存档", "Worlds"},
      {ui::Page::Mods, "全部模组", "Mods"},
      {ui::Page::Favorites, "收藏", "Favorites"},
      {ui::Page::Duplicates, "重复文件候选", "Duplicate candidates"},
  };
  for (const bool english : {false, true}) {
    h.text().set_english(english);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(english ? c.english : c.chinese));
      h.win().set_current_page(c.page);
      h.settle();
      std::vector<std::string> names;
      for (const Exposed& e : shown_of_role(QAccessible::List)) {
        if (e.item->objectName() == QLatin1String("contentList")) {
          names.push_back(e.iface->text(QAccessible::Name).toStdString());
        }
      }
      EXPECT_EQ(names, std::vector<std::string>{english ? c.english : c.chinese});
    }
  }
  h.text().set_english(false);
}

// The other lists and scrolling areas are read by the heading or title shown with them, in the user's
// language. Nothing on screen names two of them: the sidebar's page list is read as "Pages", the source
// list by the settings heading's word for sources.
TEST_F(WindowAccessibility, ListsAndScrollingAreasAreNamedInTheUsersLanguage) {
  const struct {
    const char* scene;
    const char* object;
    QAccessible::Role role;
    const char* chinese;
    const char* english;
  } cases[] = {
      {"overview", "navigationList", QAccessible::List, "页面", "Pages"},
      {"settings", "settingsPage", QAccessible::Pane, "目录与启动器设置", "Sources & launchers"},
      {"settings", "sourceList", QAccessible::List, "目录", "Sources"},
      {"settings", "launcherList", QAccessible::List, "启动器安装（可添加多个副本；EXE 或 HMCL JAR + Java）",
       "Launcher installations (EXE or HMCL JAR + Java)"},
      {"storage", "tileList", QAccessible::List, "空间分析", "Storage analysis"},
      {"history", "historyArea", QAccessible::Pane, "清理与备份 / 操作记录", "Cleanup & backup / history"},
      {"issues", "issueArea", QAccessible::Pane, "扫描与监控问题", "Scan and monitoring issues"},
      {"backup", "previewArea", QAccessible::Pane, "备份", "Backup"},
      {"rename", "previewArea", QAccessible::Pane, "重命名", "Rename"},
  };
  for (const bool english : {false, true}) {
    h.text().set_english(english);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.scene) + ": " + c.object + (english ? " in English" : " in Chinese"));
      for (const Scene& scene : scenes()) {
        if (std::string(scene.name) == c.scene) show(scene);
      }
      std::vector<std::string> names;
      for (const Exposed& e : shown_of_role(c.role)) {
        if (e.item->objectName() == QLatin1String(c.object)) {
          names.push_back(e.iface->text(QAccessible::Name).toStdString());
        }
      }
      EXPECT_EQ(names, std::vector<std::string>{english ? c.english : c.chinese});
    }
  }
  h.text().set_english(false);
}

// Every combo box is named by the entry it shows, or by its label while it shows none, and described by
// the label beside it. A button whose English text holds "&" is read with that one "&".
TEST_F(WindowAccessibility, ComboBoxesAreNamedByTheirEntryAndLabelAndButtonsReadTheirText) {
  for (const Scene& scene : scenes()) {
    SCOPED_TRACE(scene.name);
    show(scene);
    for (const Exposed& e : shown_of_role(QAccessible::ComboBox)) {
      // A box without entries and without a label beside it has nothing to be named by.
      if (e.item->property("count").toInt() == 0 && e.item->property("label").toString().isEmpty()) continue;
      EXPECT_TRUE(has_word(e.iface->text(QAccessible::Name))) << e.item->objectName().toStdString();
      EXPECT_EQ(e.iface->text(QAccessible::Name), e.item->property("count").toInt() > 0
                                                      ? e.item->property("displayText").toString()
                                                      : e.item->property("label").toString());
    }
  }
  show(scenes()[4]);  // settings, with no root to choose
  const auto named = [&](const char* object) -> std::pair<QString, QString> {
    for (const Exposed& e : shown_of_role(QAccessible::ComboBox)) {
      if (e.item->objectName() == QLatin1String(object)) {
        return {e.iface->text(QAccessible::Name), e.iface->text(QAccessible::Description)};
      }
    }
    return {};
  };
  EXPECT_EQ(named("languageSelector"), std::make_pair(QStringLiteral("中文"), QStringLiteral("界面语言")));
  EXPECT_EQ(named("rootSelector").first, QStringLiteral("添加自定义游戏目录时，归属此根目录："));
  h.win().set_launcher_root_options({QStringLiteral("/home/u/.minecraft")});
  h.settle();
  EXPECT_EQ(named("rootSelector"), std::make_pair(QStringLiteral("/home/u/.minecraft"),
                                                  QStringLiteral("添加自定义游戏目录时，归属此根目录：")));

  h.text().set_english(true);
  show(scenes()[10]);  // the launcher editor
  bool read = false;
  for (const Exposed& e : shown_of_role(QAccessible::Button)) {
    read = read || e.iface->text(QAccessible::Name) == QStringLiteral("Validate & save");
  }
  EXPECT_TRUE(read);
  h.text().set_english(false);
}

// The press of every enabled button is its click; a disabled one ignores it. Every combo box opens.
TEST_F(WindowAccessibility, EveryButtonAnswersThePressAsAClickAndEveryComboBoxOpens) {
  for (const Scene& scene : scenes()) {
    SCOPED_TRACE(scene.name);
    show(scene);
    const size_t buttons = shown_of_role(QAccessible::Button).size();
    EXPECT_GT(buttons, 0u);
    // Each press may change what is shown: the scene is shown again before the next one.
    for (size_t i = 0; i < buttons; ++i) {
      show(scene);
      const std::vector<Exposed> now = shown_of_role(QAccessible::Button);
      ASSERT_EQ(now.size(), buttons);
      QQuickItem* button = now[i].item;
      SCOPED_TRACE(now[i].iface->text(QAccessible::Name).toStdString());
      ASSERT_NE(now[i].iface->actionInterface(), nullptr);
      const bool enabled = button->isEnabled();
      QSignalSpy clicks(button, SIGNAL(clicked()));
      ASSERT_TRUE(clicks.isValid());
      now[i].iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
      EXPECT_EQ(clicks.size(), enabled ? 1 : 0);
    }
    show(scene);
    const size_t combos = shown_of_role(QAccessible::ComboBox).size();

    for (size_t i = 0; i < combos; ++i) {
      show(scene);
      const std::vector<Exposed> now = shown_of_role(QAccessible::ComboBox);
      ASSERT_EQ(now.size(), combos);
      const Exposed combo = now[i];
      SCOPED_TRACE(combo.iface->text(QAccessible::Name).toStdString());
      QObject* popup = combo.item->property("popup").value<QObject*>();
      ASSERT_NE(popup, nullptr);
      combo.iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
      h.settle();
      EXPECT_EQ(popup->property("visible").toBool(), combo.item->isEnabled());
      EXPECT_EQ(combo.item->hasActiveFocus(), combo.item->isEnabled());
      popup->setProperty("visible", false);
    }
  }
}

// The accessible toggle ticks the box on screen and sets the window property, as a click does: the
// operation can be confirmed by a screen-reader user.
TEST_F(WindowAccessibility, TheToggleOfEveryCheckBoxReachesItsWindowProperty) {
  std::vector<QString> toggled_rows;
  h.win().on_toggle_checked([&](const QString& id) { toggled_rows.push_back(id); });
  const struct {
    const char* scene;
    const char* box;
    std::function<bool(ui::MainWindow&)> property;
  } cases[] = {
      {"settings", "watchSwitch", [](ui::MainWindow& w) { return w.watch_enabled(); }},
      {"backup", "reviewCheckBox", [](ui::MainWindow& w) { return w.operation_confirmed(); }},
      {"content list with the detail panel", "favoritesOnly", [](ui::MainWindow& w) { return w.favorites_only(); }},
      {"content list with the detail panel", "favorite_check", [](ui::MainWindow& w) { return w.detail_favorite(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    for (const Scene& scene : scenes()) {
      if (std::string(scene.name) == c.scene) show(scene);
    }
    for (const QString& action : {QAccessibleActionInterface::toggleAction(), QAccessibleActionInterface::pressAction()}) {
      QAccessibleInterface* box = nullptr;
      for (const Exposed& e : shown_of_role(QAccessible::CheckBox)) {
        if (e.item->objectName() == QLatin1String(c.box)) box = e.iface;
      }
      ASSERT_NE(box, nullptr) << "exposed";
      const bool before = c.property(h.win());
      box->actionInterface()->doAction(action);
      h.settle();
      EXPECT_EQ(c.property(h.win()), !before) << action.toStdString();
      EXPECT_EQ(box->state().checked, !before);
    }
  }

  // A row's box ticks its row.
  show(scenes().front());
  for (const Exposed& e : shown_of_role(QAccessible::CheckBox)) {
    if (e.iface->text(QAccessible::Name) == QStringLiteral("模组 · Just Enough Items")) {
      e.iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    }
  }
  EXPECT_EQ(toggled_rows, std::vector<QString>{QStringLiteral("mod:/mods/Just Enough Items.jar")});
}

// A list view makes a row where it comes into view and adds it after the rows it has, and assistive
// technology reads a list's children in the order the list holds them: rows scrolled in from above
// were read after those below them. What each list exposes (its rows, or the texts and buttons in
// them) is read top to bottom after scrolling up from the end.
TEST_F(WindowAccessibility, EveryListIsReadTopToBottomAfterScrollingUp) {
  std::vector<QStringList> sources;
  std::vector<QStringList> launchers;
  std::vector<ui::SpaceTileRow> tiles;
  for (int i = 0; i < 60; ++i) {
    sources.push_back({QStringLiteral("自定义游戏目录"), QStringLiteral("/games/instance %1").arg(i)});
    launchers.push_back(
        {QStringLiteral("l-%1").arg(i), QStringLiteral("HMCL %1").arg(i), QStringLiteral("/opt/hmcl/%1.jar").arg(i)});
    ui::SpaceTileRow tile;
    tile.name = QStringLiteral("folder %1").arg(i);
    tile.size_text = QStringLiteral("1.0 MiB");
    tile.label = tile.name;
    tile.node = i;
    tile.width = tile.height = 0.1f;
    tiles.push_back(tile);
  }
  QStringList source_options;
  for (int i = 0; i < 80; ++i) source_options << QStringLiteral("/games/instance %1").arg(i);
  const auto named = [&](const char* name) { return [this, name] { return h.item(name); }; };
  const struct {
    const char* name;
    ui::Page::Value page;
    std::function<void()> fill;
    std::function<QQuickItem*()> list;
  } cases[] = {
      {"sources", ui::Page::Settings,
       [&] {
         h.win().set_source_rows(records_model({"kind", "path"}, sources));
       },
       named("sourceList")},
      {"launchers", ui::Page::Settings,
       [&] {
         h.win().set_launcher_rows(records_model({"id", "label", "path"}, launchers));
       },
       named("launcherList")},
      {"storage children", ui::Page::Storage,
       [&] { h.win().set_space_tiles(std::make_unique<ui::SpaceTileModel>(tiles)); }, named("tileList")},
      {"a selector's choices", ui::Page::Mods, [&] { h.win().set_source_filter_options(source_options); },
       [&]() -> QQuickItem* {
         QObject* popup = h.item("sourceFilter")->property("popup").value<QObject*>();
         popup->setProperty("visible", true);
         h.settle();
         return popup->property("contentItem").value<QQuickItem*>();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    h.win().set_current_page(c.page);
    c.fill();
    h.settle();
    QQuickItem* list = c.list();
    ASSERT_NE(list, nullptr);
    // To the end, then up a few steps as a wheel moves it: the rows above come in one by one.
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    h.settle();
    for (int step = 0; step < 4; ++step) {
      list->setProperty("contentY", list->property("contentY").toDouble() - 40);
      h.settle();
    }

    // The row each exposed child stands in, in the order the list gives the children.
    const QQuickItem* content = list->property("contentItem").value<QQuickItem*>();
    std::vector<double> tops;
    // A list that is not exposed itself (a selector's) hands its rows to the element it lies in.
    QAccessibleInterface* view = nullptr;
    for (QQuickItem* at = list; view == nullptr && at != nullptr; at = at->parentItem()) {
      view = QAccessible::queryAccessibleInterface(at);
    }
    ASSERT_NE(view, nullptr);
    for (int i = 0; i < view->childCount(); ++i) {
      QAccessibleInterface* child = view->child(i);
      auto* item = child == nullptr ? nullptr : qobject_cast<QQuickItem*>(child->object());
      while (item != nullptr && item->parentItem() != content) item = item->parentItem();
      if (item != nullptr && item->isVisible()) tops.push_back(item->y());
    }
    EXPECT_GE(std::set<double>(tops.begin(), tops.end()).size(), 3u) << "rows read";
    EXPECT_TRUE(std::is_sorted(tops.begin(), tops.end())) << ::testing::PrintToString(tops);
  }
}

}  // namespace
}  // namespace larkspan::testing
