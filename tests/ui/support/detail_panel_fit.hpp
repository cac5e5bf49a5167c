#pragma once
// The detail panel's controls and rows, and whether they are in a user's view: shared by the window
// tests (a harness) and the tests of the whole program (the running shell), which find the panel's
// items each in their own way.

#include <QQuickItem>
#include <QRectF>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace larkspan::testing {

// Finds a named item of the window, or null.
using FindItem = std::function<QQuickItem*(const char* name)>;

// The controls that come first in the panel.
inline constexpr const char* kDetailControls[] = {"close_button",      "reveal_button",        "copy_path_button",
                                                  "favorite_check",    "save_tags_button",     "tags_field",
                                                  "backup_button",     "recycle_button",       "launcher_combo",
                                                  "run_script_button", "open_launcher_button", "bind_button",
                                                  "copy_target_button"};

// The rows and fields that give up height in equal shares (down to 32 px) once the facts are at 50 px.
inline constexpr const char* kDetailShrinking[] = {"location_row",   "favorite_row", "tags_field", "operation_row",
                                                   "launcher_combo", "launch_row",   "binding_row"};

// The texts, which keep their height.
inline constexpr const char* kDetailTexts[] = {"launcher_status_line", "launcher_hint_line"};

inline QRectF item_scene_rect(const QQuickItem* item) {
  return item == nullptr ? QRectF() : item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Checks that each control is shown whole in the part of `panel` above the status bar.
inline void expect_detail_controls_in_view(const FindItem& find, const QQuickItem* panel) {
  QRectF seen = item_scene_rect(panel);
  seen.setBottom(std::min(seen.bottom(), item_scene_rect(find("statusBar")).top()));
  for (const char* control : kDetailControls) {
    const QRectF rect = item_scene_rect(find(control));
    EXPECT_TRUE(!rect.isEmpty() && rect.top() >= seen.top() - 0.5 && rect.bottom() <= seen.bottom() + 0.5)
        << control << " is out of view";
  }
}

}  // namespace larkspan::testing
