// Scrolling areas show their vertical bar while their content overflows, before anyone scrolls, so
// that a cut text or list says there is more; with content that fits, no bar.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ui/support/window_harness.hpp"
#include "window/space_models.hpp"
#include "window/window_enums.hpp"

namespace larkspan::testing {
namespace {

// The vertical scroll bar among an area's descendants.
QQuickItem* vertical_bar(QQuickItem* area) {
  if (area == nullptr) return nullptr;
  for (QQuickItem* child : area->childItems()) {
    if (child->inherits("QQuickScrollBar") && child->property("orientation").toInt() == Qt::Vertical) return child;
    if (QQuickItem* found = vertical_bar(child)) return found;
  }
  return nullptr;
}

// Drawn at all: the bar is there and its handle is not transparent.
bool bar_shows(QQuickItem* bar) {
  if (bar == nullptr || !bar->isVisible()) return false;
  auto* handle = bar->property("contentItem").value<QQuickItem*>();
  return handle != nullptr && handle->isVisible() && handle->opacity() > 0;
}

ui::SpaceTileRow tile(int node) {
  ui::SpaceTileRow row;
  row.name = QStringLiteral("folder %1").arg(node);
  row.size_text = QStringLiteral("1.0 MiB");
  row.label = row.name;
  row.node = node;
  row.width = 0.1f;
  row.height = 0.1f;
  row.color = QColor("#317C56");
  return row;
}

TEST(ScrollBars, ShowWhileTheContentOverflows) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  QStringList long_lines;
  for (int i = 0; i < 256; ++i) long_lines << QStringLiteral("计划源：/games/.minecraft/saves/World %1").arg(i);
  struct Case {
    const char* name;
    int page;
    const char* area;
    const char* text;                // the area's text, which the bar must not cover; null: rows
    std::function<void(bool)> fill;  // true: more than fits
  };
  const Case cases[] = {
      {"operation preview", 2, "previewArea", "previewText",
       [&](bool overflow) {
         h.win().set_operation_action(ui::OperationAction::Backup);
         h.win().set_operation_text(overflow ? long_lines.join('\n') : QStringLiteral("one line"));
         h.win().set_operation_dialog_open(true);
       }},
      {"history", 7, "historyArea", "historyText",
       [&](bool overflow) { h.win().set_history_text(overflow ? long_lines.join('\n') : QStringLiteral("one line")); }},
      {"tile list", 6, "tileList", nullptr,
       [&](bool overflow) {
         std::vector<ui::SpaceTileRow> rows;
         for (int i = 0; i < (overflow ? 40 : 1); ++i) rows.push_back(tile(i));
         h.win().set_space_tiles(std::make_unique<ui::SpaceTileModel>(std::move(rows)));
       }},
      {"page list in a low window", 0, "navigationList", nullptr,
       [&](bool overflow) { overflow ? h.resize(1020, 620) : h.resize(1260, 790); }},
      {"storage suggestions", 6, "suggestionsArea", "suggestionsText",
       [&](bool overflow) {
         h.win().set_space_suggestions_text(overflow ? long_lines.mid(0, 60).join('\n') : QStringLiteral("short"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool overflow : {true, false}) {
      h.win().set_current_page(c.page);
      c.fill(overflow);
      h.settle();
      QQuickItem* area = h.item(c.area);
      ASSERT_NE(area, nullptr);
      QQuickItem* bar = vertical_bar(area);
      EXPECT_EQ(bar_shows(bar), overflow) << (overflow ? "overflowing" : "fitting");
      if (!overflow || c.text == nullptr || bar == nullptr) continue;
      // The lines wrap before the bar instead of running under it.
      QQuickItem* text = h.item(c.text);
      ASSERT_NE(text, nullptr);
      const qreal text_right = text->mapToScene({text->width(), 0}).x();
      EXPECT_LE(text_right, bar->mapToScene({0, 0}).x()) << "the bar covers the end of the lines";
    }
    h.win().set_operation_dialog_open(false);
    h.settle();
  }
}

}  // namespace
}  // namespace larkspan::testing
