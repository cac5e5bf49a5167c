#include "shell/run.hpp"

#include <QApplication>

#include "shell/application_shell.hpp"
#include "shell/data_dir.hpp"
#include "shell/display.hpp"

namespace larkspan::ui::shell {

Status run(int& argc, char** argv) {
  auto data_dir = prepare_data_dir(process_environment());
  if (!data_dir.ok()) return data_dir.error();
  // Held until the program ends: a second start on this data directory stops here.
  auto held = hold_data_dir(data_dir.value());
  if (!held.ok()) return held.error();
  const std::filesystem::path index_path = data_dir.value() / "index.db";
  auto notices = prepare_index(index_path);
  if (!notices.ok()) return notices.error();
  if (!display_available()) return Error("没有可用的图形显示：DISPLAY 与 WAYLAND_DISPLAY 均未设置");

  QApplication application(argc, argv);
  auto shell = ApplicationShell::start(index_path, std::move(notices).value());
  if (!shell.ok()) return shell.error();
  shell.value()->view()->show();
  QApplication::exec();
  shell.value()->view()->hide();
  (void)shell.value()->shut_down();
  return {};
}

}  // namespace larkspan::ui::shell
