// How readable the window's texts are: every text the window shows, in every page and dialog and in
// both themes, measured against the colour it is drawn on (WCAG contrast ratio). A text below 3:1 is
// a fault; the pairs below 4.5:1 are printed, as `contrast=` lines.

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ui/support/records_model.hpp"
#include "ui/support/window_harness.hpp"
#include "window/content_rows_model.hpp"
#include "window/space_models.hpp"
#include "window/window_enums.hpp"

namespace larkspan::testing {
namespace {

double channel(double value) {
  const double c = value / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& color) {
  return 0.2126 * channel(color.red()) + 0.7152 * channel(color.green()) + 0.0722 * channel(color.blue());
}

double contrast(const QColor& a, const QColor& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The measure itself, on the pairs the guidelines publish.
TEST(WindowContrast, TheRatioIsTheGuidelinesOne) {
  EXPECT_NEAR(contrast(Qt::black, Qt::white), 21.0, 1e-9);
  EXPECT_NEAR(contrast(QColor("#777777"), Qt::white), 4.48, 0.01);
  EXPECT_NEAR(contrast(QColor("#76DFB0"), QColor("#E4EAF2")), 1.34, 0.01);
  EXPECT_NEAR(contrast(QColor("#E4EAF2"), QColor("#76DFB0")), 1.34, 0.01);
}

QColor opaque_rectangle_color(const QQuickItem* item) {
  if (item == nullptr || !item->isVisible() || !item->inherits("QQuickRectangle")) return {};
  const QColor color = item->property("color").value<QColor>();
  return color.alpha() == 255 ? color : QColor();
}

// The colour a text is drawn on: the nearest opaque rectangle among the text's ancestors or the
// backgrounds of the controls (dialogs, list entries) it lies in; else the window's own colour.
QColor background_of(const QQuickItem* text, const QColor& window_color) {
  for (const QQuickItem* item = text->parentItem(); item != nullptr; item = item->parentItem()) {
    if (QColor own = opaque_rectangle_color(item); own.isValid()) return own;
    // Controls and text fields draw their own background beneath their content.
    const auto* background = item->property("background").value<QQuickItem*>();
    if (QColor behind = opaque_rectangle_color(background); behind.isValid()) return behind;
  }
  return window_color;
}

struct Pair {
  std::string where;  // the text's name, or its text
  QColor text;
  QColor background;
};

void collect_texts(QQuickItem* item, const QColor& window_color, std::vector<Pair>& pairs) {
  if (item == nullptr || !item->isVisible() || item->opacity() == 0) return;
  if (item->inherits("QQuickText")) {
    const QString shown = item->property("text").toString();
    if (!shown.trimmed().isEmpty()) {
      // Controls name their label "label": the text says more.
      const QString name = item->objectName();
      const std::string where =
          (name.isEmpty() || name == QLatin1String("label") ? shown.left(24) : name).simplified().toStdString();
      pairs.push_back({where, item->property("color").value<QColor>(), background_of(item, window_color)});
    }
  }
  for (QQuickItem* child : item->childItems()) collect_texts(child, window_color, pairs);
}

ui::ContentRowData content_row(const QString& id, const QString& title, bool available) {
  ui::ContentRowData row;
  row.available = available;
  row.id = id;
  row.kind = QStringLiteral("存档");
  row.title = title;
  row.owner = QStringLiteral("Minecraft 根目录 · 存档");
  row.path = QStringLiteral("/home/u/.minecraft/saves/") + title;
  row.size = QStringLiteral("12.0 MiB");
  row.time = QStringLiteral("2024-05-01 10:00");
  return row;
}

std::vector<ui::SpaceTileRow> tiles() {
  const QColor colors[] = {QColor("#317C56"), QColor("#3771A6"), QColor("#8E5BAD"),
                           QColor("#B67534"), QColor("#30878B"), QColor("#5D6B7D")};
  std::vector<ui::SpaceTileRow> rows;
  for (int i = 0; i < 6; ++i) {
    ui::SpaceTileRow row;
    row.name = QStringLiteral("folder %1").arg(i);
    row.size_text = QStringLiteral("%1.0 MiB").arg(i + 1);
    row.label = row.name;
    row.node = i + 1;
    row.x = (i % 3) / 3.0f;
    row.y = (i / 3) / 2.0f;
    row.width = 1 / 3.0f;
    row.height = 0.5f;
    row.color = colors[i];
    rows.push_back(row);
  }
  return rows;
}

// Fills the window with what each page and dialog shows: texts, rows in each of their looks, a
// hovered sidebar entry, and one scene per page and dialog.
class Scenes {
 public:
  explicit Scenes(WindowHarness& h) : h_(h) {
    ui::MainWindow& win = h.win();
    win.set_source_rows(records_model({"kind", "path"}, {{QStringLiteral("Minecraft 根目录"), "/home/u/.minecraft"}}));
    win.set_launcher_rows(records_model({"id", "label", "path"}, {{"l-1", "HMCL", "/opt/hmcl/HMCL.jar"}}));
    win.set_statistics_text(QStringLiteral("3 个条目 · 2 个来源"));
    win.set_world_size_text(QStringLiteral("存档合计 36.0 MiB"));
    win.set_detail_title(QStringLiteral("Selected world"));
    win.set_detail_text(QStringLiteral("路径：/home/u/.minecraft/saves/Selected world"));
    win.set_launcher_status_text(QStringLiteral("未设置默认启动器"));
    win.set_space_tiles(std::make_unique<ui::SpaceTileModel>(tiles()));
    std::vector<ui::SpaceCategoryRow> categories;
    for (const char* label : {"存档", "资源包", "模组", "光影包", "数据包", "其他文件"})
      categories.push_back({label, QStringLiteral("1.0 MiB"), 0.5f, QColor("#317C56")});
    win.set_space_categories(std::make_unique<ui::SpaceCategoryModel>(std::move(categories)));
    win.set_space_status_text(QStringLiteral("逻辑占用 21.0 MiB"));
    win.set_space_location_text(QStringLiteral("/home/u/.minecraft"));
    win.set_space_suggestions_text(QStringLiteral("存档占用：12.0 MiB。"));
    win.set_history_text(QStringLiteral("2024-05-01 备份 · 已完成"));
    win.set_issues_text(QStringLiteral("无法读取目录：/home/u/x"));
    win.set_issue_count(1);
    win.set_operation_text(QStringLiteral("将备份 1 项"));
    win.set_binding_message(QStringLiteral("未找到启动脚本"));
  }

  // Calls `look` once per scene, with the window showing it.
  void each(const std::function<void(const std::string&)>& look) {
    ui::MainWindow& win = h_.win();
    std::vector<ui::ContentRowData> rows = {content_row("world:a", "Selected world", true),
                                            content_row("world:b", "Hovered world", true),
                                            content_row("world:c", "Offline world", false)};
    win.set_item_rows(std::make_unique<ui::ContentRowsModel>(std::move(rows)));
    for (int page : {0, 2, 6, 7, 8, 12}) {
      win.set_current_page(page);
      win.set_target_item_id(page == 2 ? QStringLiteral("world:a") : QString());
      show_hover();
      look("page " + std::to_string(page));
    }
    // The second row under the pointer, then an unselected sidebar entry.
    const QQuickItem* list = find_item(h_.region_item("ContentPage"), "contentList");
    QTest::mouseMove(&h_.window(), list->mapToScene({300, 74 + 37}).toPoint());
    show_hover();
    look("hovered row");
    QTest::mouseMove(&h_.window(), h_.nav_entry(0)->mapToScene({60, 23}).toPoint());
    show_hover();
    look("hovered sidebar entry");
    // The row menu and a choice list, open.
    h_.item("keyScope")->forceActiveFocus();
    h_.key(Qt::Key_Menu);
    show_hover();
    look("row menu");
    h_.key(Qt::Key_Escape);
    QQuickItem* batch_action = find_item(h_.region_item("BatchBar"), "batchAction");
    batch_action->forceActiveFocus();
    h_.key(Qt::Key_Space);
    show_hover();
    look("choice list");
    h_.key(Qt::Key_Escape);
    win.set_current_page(ui::Page::Settings);
    h_.settle();
    find_item(h_.region_item("SettingsPage"), "themeSelector")->forceActiveFocus();
    h_.key(Qt::Key_Space);
    show_hover();
    look("theme choice list");
    h_.key(Qt::Key_Escape);
    win.set_current_page(ui::Page::Worlds);
    win.set_item_rows(std::make_unique<ui::ContentRowsModel>());
    show_hover();
    look("empty list");
    const std::pair<const char*, std::function<void(bool)>> dialogs[] = {
        {"about", [&](bool open) { win.set_about_open(open); }},
        {"issues", [&](bool open) { win.set_issues_open(open); }},
        {"operation", [&](bool open) { win.set_operation_dialog_open(open); }},
        {"binding", [&](bool open) { win.set_binding_dialog_open(open); }},
        {"launcher", [&](bool open) { win.set_launcher_dialog_open(open); }},
    };
    for (const auto& [name, open] : dialogs) {
      open(true);
      show_hover();
      look(std::string("dialog ") + name);
      open(false);
    }
  }

 private:
  // Rows, the hovered row and the hovered sidebar entry change colour through a short animation.
  void show_hover() {
    h_.settle();
    QTest::qWait(200);
    h_.settle();
  }

  WindowHarness& h_;
};

TEST(WindowContrast, EveryTextReadsAtLeastThreeToOneInBothThemes) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  h.resize(1400, 1000);
  Scenes scenes(h);
  std::map<std::string, double> below_normal;  // "theme where text on background" -> ratio
  std::set<std::string> measured;
  for (bool light : {false, true}) {
    h.win().set_light_theme(light);
    h.settle();
    const std::string theme = light ? "light" : "dark";
    scenes.each([&](const std::string& scene) {
      std::vector<Pair> pairs;
      // From the window's root: the dialogs lie in its overlay.
      collect_texts(h.window().contentItem(), h.window().color(), pairs);
      for (const Pair& pair : pairs) {
        const double ratio = contrast(pair.text, pair.background);
        const std::string key = theme + " " + pair.where + " " + pair.text.name(QColor::HexRgb).toUpper().toStdString() +
                                " on " + pair.background.name(QColor::HexRgb).toUpper().toStdString();
        measured.insert(key);
        EXPECT_GE(ratio, 3.0) << key << " in " << scene << ": " << ratio;
        if (ratio < 4.5) below_normal[key] = ratio;
      }
    });
  }
  EXPECT_GT(measured.size(), 40u) << "the scenes show the window's texts";
  for (const auto& [key, ratio] : below_normal) std::cout << "contrast=" << ratio << " " << key << "\n";
}

}  // namespace
}  // namespace larkspan::testing
