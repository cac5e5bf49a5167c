#pragma once
// The three objects QML reaches by name: the window object as the singleton MainWindow, the text
// global as TextGlobal and the theme global as ThemeGlobal. The loader hands the engine the objects
// the shell made before the engine loads anything; each singleton's create() returns that object
// (the engine never makes one of its own, and never deletes one).

#include <QAbstractItemModel>
#include <QQmlEngine>

#include "window/main_window.hpp"
#include "window/text_global.hpp"
#include "window/theme_global.hpp"

namespace larkspan::ui {

// Gives the engine the objects its singletons stand for. Call once per engine, before it loads.
void provide_window_singletons(QQmlEngine& engine, MainWindow& win, TextGlobal& text, ThemeGlobal& theme);

struct MainWindowSingleton {
  Q_GADGET
  QML_FOREIGN(larkspan::ui::MainWindow)
  QML_NAMED_ELEMENT(MainWindow)
  QML_SINGLETON

 public:
  static MainWindow* create(QQmlEngine* engine, QJSEngine* js);
};

struct TextGlobalSingleton {
  Q_GADGET
  QML_FOREIGN(larkspan::ui::TextGlobal)
  QML_NAMED_ELEMENT(TextGlobal)
  QML_SINGLETON

 public:
  static TextGlobal* create(QQmlEngine* engine, QJSEngine* js);
};

struct ThemeGlobalSingleton {
  Q_GADGET
  QML_FOREIGN(larkspan::ui::ThemeGlobal)
  QML_NAMED_ELEMENT(ThemeGlobal)
  QML_SINGLETON

 public:
  static ThemeGlobal* create(QQmlEngine* engine, QJSEngine* js);
};

// The window's list models are typed in QML as what they are.
struct ItemModelForeign {
  Q_GADGET
  QML_FOREIGN(QAbstractItemModel)
  QML_ANONYMOUS
};

}  // namespace larkspan::ui
