#pragma once
// What the settings page's and the launcher dialogs' tests read and do on the loaded window.

#include "ui/support/window_harness.hpp"

namespace larkspan::testing {

inline QString text_of(const QQuickItem* item) { return item->property("text").toString(); }

// Picks the next entry of a selector from the keyboard, as a user can.
inline void pick_next(WindowHarness& h, QQuickItem* selector) {
  selector->forceActiveFocus();
  h.key(Qt::Key_Down);
}

}  // namespace larkspan::testing
