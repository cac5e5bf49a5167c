#pragma once
// Loads the window's QML (Main.qml of the module Larkspan) for a window object and its two globals:
// the engine with the image provider, the window's three singletons, the translator, the application
// font, the Basic style, the palette that follows the theme, and the window icon.

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTranslator>

#include <memory>

#include "records/error.hpp"
#include "window/main_window.hpp"
#include "window/text_global.hpp"
#include "window/theme_global.hpp"
#include "window/window_translator.hpp"

namespace larkspan::ui {

struct LoadedWindow {
  LoadedWindow();
  ~LoadedWindow();
  LoadedWindow(const LoadedWindow&) = delete;
  LoadedWindow& operator=(const LoadedWindow&) = delete;

  // The root window, owned by the engine.
  QQuickWindow* window() const { return root; }

  std::unique_ptr<WindowTranslator> translator;  // installed on the application while this lives
  // Qt's own Chinese texts (file choosers, standard buttons), installed while the window is Chinese.
  std::unique_ptr<QTranslator> qt_chinese;
  std::unique_ptr<QQmlApplicationEngine> engine;
  QQuickWindow* root = nullptr;
};

// Needs a QGuiApplication. Links the window to the two globals. Fails with the QML errors as the cause.
Result<std::unique_ptr<LoadedWindow>> load_window(MainWindow& win, TextGlobal& text, ThemeGlobal& theme);

// The same, for callers that only need to know whether it worked: nothing on failure (the errors
// are written to the log).
std::unique_ptr<LoadedWindow> load_main_window(MainWindow& win, TextGlobal& text, ThemeGlobal& theme);

// Reads Qt's own Chinese texts (file choosers, standard buttons) from Qt's translation folder; false
// when they are not installed.
bool load_qt_chinese(QTranslator& translator);

// The application's default font: "Microsoft YaHei UI", else "Noto Sans CJK SC", 13 pixels.
void apply_application_font();

}  // namespace larkspan::ui
