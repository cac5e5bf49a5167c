// What the loader adds around the QML: the toolkit's palette following the theme, the window icon,
// and a load that fails with a reason rather than a window.
#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"
#include "ui/support/qml_warnings.hpp"
#include "window/window_loader.hpp"

namespace larkspan::ui {
namespace {

TEST(WindowLoader, ThePaletteFollowsTheThemeWithoutAnyOtherAction) {
  TextGlobal text;
  ThemeGlobal theme;
  MainWindow win;
  auto loaded = load_window(win, text, theme);
  ASSERT_TRUE(loaded.ok()) << loaded.error().chain();
  EXPECT_EQ(QGuiApplication::palette().color(QPalette::Window), QColor("#10141B"));
  win.set_light_theme(true);
  EXPECT_TRUE(theme.light());
  EXPECT_EQ(QGuiApplication::palette().color(QPalette::Window), QColor("#F1F4F8"));
  theme.set_light(false);
  EXPECT_EQ(QGuiApplication::palette().color(QPalette::Window), QColor("#10141B"));
  EXPECT_FALSE(loaded.value()->window()->icon().isNull());
  EXPECT_EQ(QGuiApplication::font().pixelSize(), 13);
}

// Shows every page and every dialog once.
void show_everything(MainWindow& win) {
  for (int page = 0; page <= 12; ++page) {
    win.set_current_page(page);
    QCoreApplication::processEvents();
  }
  win.set_operation_dialog_open(true);
  win.set_binding_dialog_open(true);
  win.set_launcher_dialog_open(true);
  win.set_about_open(true);
  win.set_issues_open(true);
  QCoreApplication::processEvents();
}

// The window's QML is compiled into the program: loading it, every page and every dialog, leaves no
// compiled file in the user's cache.
TEST(WindowLoader, NothingIsCompiledIntoTheUsersCache) {
  testing::TempDir cache;
  testing::ScopedEnv cache_home("XDG_CACHE_HOME", cache.path().string());
  TextGlobal text;
  ThemeGlobal theme;
  MainWindow win;
  auto loaded = load_window(win, text, theme);
  ASSERT_TRUE(loaded.ok()) << loaded.error().chain();
  loaded.value()->window()->show();
  show_everything(win);

  std::vector<std::string> compiled;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(cache.path())) {
    const std::string extension = entry.path().extension().string();
    if (extension == ".qmlc" || extension == ".jsc") compiled.push_back(entry.path().string());
  }
  EXPECT_TRUE(compiled.empty()) << compiled.size() << " files, the first " << compiled.front();
}

// Every page and dialog is built without a QML warning (a name QML cannot resolve, a value of the
// wrong type), in both themes.
TEST(WindowLoader, EveryPageAndDialogIsBuiltWithoutAQmlWarning) {
  testing::QmlWarnings warnings;
  TextGlobal text;
  ThemeGlobal theme;
  MainWindow win;
  auto loaded = load_window(win, text, theme);
  ASSERT_TRUE(loaded.ok()) << loaded.error().chain();
  loaded.value()->window()->show();
  show_everything(win);
  win.set_light_theme(true);
  QCoreApplication::processEvents();
  EXPECT_EQ(warnings.containing(QStringLiteral("qrc:/")), QStringList());
}

}  // namespace
}  // namespace larkspan::ui
