#pragma once
// The main window loaded offscreen for a window benchmark: 1260 x 790 and shown. Make it inside the
// benchmark's application object.

#include <QQuickWindow>

#include <memory>

#include "window/main_window.hpp"
#include "window/window_loader.hpp"

namespace larkspan::bench {

struct BenchWindow {
  BenchWindow() {
    if (!loaded) return;
    loaded->window()->resize(1260, 790);
    loaded->window()->show();
  }
  // Null when the window could not be loaded.
  QQuickWindow* window() const { return loaded ? loaded->window() : nullptr; }

  ui::TextGlobal text;
  ui::ThemeGlobal theme;
  ui::MainWindow win{text, theme};
  std::unique_ptr<ui::LoadedWindow> loaded = ui::load_main_window(win, text, theme);
};

}  // namespace larkspan::bench
