#include "shell/run.hpp"

#include <QApplication>

#include "shell/display.hpp"
#include "window/main_window.hpp"
#include "window/window_loader.hpp"

namespace larkspan::ui::shell {

Status run(int& argc, char** argv) {
  if (!display_available()) return Error("没有可用的图形显示（DISPLAY / WAYLAND_DISPLAY 未设置）");
  QApplication application(argc, argv);
  TextGlobal text;
  ThemeGlobal theme;
  MainWindow win(text, theme);
  auto loaded = load_window(win, text, theme);
  if (!loaded.ok()) return loaded.error();
  loaded.value()->window->show();
  QApplication::exec();
  return {};
}

}  // namespace larkspan::ui::shell
