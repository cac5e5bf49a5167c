// What the loader adds around the QML: the toolkit's palette following the theme, the window icon,
// and a load that fails with a reason rather than a window.
#include <QFont>
#include <QGuiApplication>
#include <QPalette>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace larkspan::ui
