// Long names in the content page, in both themes: a row's title ends in an ellipsis inside its cell,
// the detail panel's title and facts break a name without spaces anywhere, so the whole name stays
// readable there and nothing runs under the close button or past the panel.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/support/window_harness.hpp"
#include "window/content_rows_model.hpp"

namespace larkspan::testing {
namespace {

using ui::ContentRowData;
using ui::ContentRowsModel;

// 56 characters without a space.
const QString kLongName = QStringLiteral("Extremely_Long_World_Name_Without_Any_Spaces_1234567890");
// A name with marks where the shell found a direction override and a line break.
const QString kMarkedName = QStringLiteral("abc<U+202E>gpj.exe<U+202C><U+000A>second");

void show(WindowHarness& h, const QString& name) {
  std::vector<ContentRowData> rows;
  for (int i = 0; i < 3; ++i) {
    ContentRowData row;
    row.available = true;
    row.id = QStringLiteral("world:/saves/w%1").arg(i);
    row.kind = QStringLiteral("存档");
    row.title = i == 1 ? name : QStringLiteral("World %1").arg(i);
    row.owner = QStringLiteral("共享目录");
    row.path = QStringLiteral("/home/player/.minecraft/saves/") + row.title;
    row.size = QStringLiteral("12.5 MiB");
    row.time = QStringLiteral("2024-03-07 09:05");
    rows.push_back(row);
  }
  h.win().set_item_rows(std::make_unique<ContentRowsModel>(std::move(rows)));
  h.win().set_target_item_id(QStringLiteral("world:/saves/w1"));
  h.win().set_detail_title(name);
  h.win().set_detail_text(QStringLiteral("存档\n\n真实路径\n/home/player/.minecraft/saves/") + name +
                          QStringLiteral("\n\n归属\n共享目录"));
  h.settle();
}

QQuickItem* row_item(WindowHarness& h, int index) {
  QQuickItem* item = nullptr;
  QMetaObject::invokeMethod(h.item("contentList"), "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, index));
  return item;
}

// The text's laid-out lines fit its width and it ends left of `limit` (scene x).
void expect_within(QQuickItem* text, double limit) {
  ASSERT_NE(text, nullptr);
  SCOPED_TRACE(text->objectName().toStdString());
  EXPECT_LE(text->property("contentWidth").toDouble(), text->width() + 0.5);
  EXPECT_LE(WindowHarness::scene_rect(text).right(), limit + 0.5);
}

TEST(LongNames, StayInsideTheirCellsAndStayReadableInTheDetailPanel) {
  const struct {
    const char* shot;
    QString name;
  } names[] = {{"long", kLongName}, {"marked", kMarkedName}};
  for (const bool light : {false, true}) {
    for (const auto& n : names) {
      SCOPED_TRACE(std::string(n.shot) + (light ? " light" : " dark"));
      WindowHarness h;
      ASSERT_TRUE(h.loaded());
      h.resize(1260, 790);
      h.win().set_light_theme(light);
      show(h, n.name);

      QQuickItem* row = row_item(h, 1);
      ASSERT_NE(row, nullptr);
      QQuickItem* title = find_item(row, "rowTitle");
      expect_within(title, WindowHarness::scene_rect(find_item(row, "rowSize")).left());
      QQuickItem* path = find_item(row, "rowPath");
      expect_within(path, WindowHarness::scene_rect(row).right());
      EXPECT_EQ(title->property("lineCount").toInt(), 1);
      EXPECT_EQ(path->property("lineCount").toInt(), 1);

      // The panel shows the whole name, on as many lines as it needs.
      QQuickItem* detail_title = h.item("title_text");
      expect_within(detail_title, WindowHarness::scene_rect(h.item("close_button")).left());
      EXPECT_FALSE(detail_title->property("truncated").toBool());
      QQuickItem* facts = h.item("details_text");
      expect_within(facts, WindowHarness::scene_rect(h.region_item("DetailPanel")).right());
      EXPECT_FALSE(facts->property("truncated").toBool());
      if (n.name == kLongName) EXPECT_GE(detail_title->property("lineCount").toInt(), 2);
      h.save_screenshot(std::string("names-") + n.shot + (light ? "-light" : "-dark"));
    }
  }
}

}  // namespace
}  // namespace larkspan::testing
