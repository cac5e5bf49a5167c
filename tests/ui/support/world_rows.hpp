#pragma once
// Rows of the content list as the shell fills them, for the window tests: numbered worlds under the
// shared saves folder.

#include <QString>

#include <memory>
#include <vector>

#include "window/content_rows_model.hpp"
#include "window/main_window.hpp"

namespace larkspan::testing {

// World number i, available: "World i" at /home/player/.minecraft/saves/wi.
inline ui::ContentRowData world_row(int i) {
  ui::ContentRowData row;
  row.available = true;
  row.id = QStringLiteral("world:/saves/w%1").arg(i);
  row.kind = QStringLiteral("存档");
  row.title = QStringLiteral("World %1").arg(i);
  row.path = QStringLiteral("/home/player/.minecraft/saves/w%1").arg(i);
  return row;
}

// Worlds 0 to count - 1 as the list's rows.
inline void show_world_rows(ui::MainWindow& win, int count) {
  std::vector<ui::ContentRowData> rows;
  for (int i = 0; i < count; ++i) rows.push_back(world_row(i));
  win.set_item_rows(std::make_unique<ui::ContentRowsModel>(std::move(rows)));
}

}  // namespace larkspan::testing
