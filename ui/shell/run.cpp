#include "shell/run.hpp"

#include <QApplication>

#include "index/index.hpp"
#include "shell/application_shell.hpp"
#include "shell/data_dir.hpp"
#include "shell/display.hpp"

namespace larkspan::ui::shell {

namespace {

// Creates or upgrades the index once, so that a faulty one stops start-up with its error.
Status check_index(const std::filesystem::path& index_path) {
  auto opened = index::open(index_path);
  if (!opened.ok()) return opened.error();
  return {};
}

}  // namespace

Status run(int& argc, char** argv) {
  auto data_dir = prepare_data_dir(process_environment());
  if (!data_dir.ok()) return data_dir.error();
  const std::filesystem::path index_path = data_dir.value() / "index.db";
  if (Status checked = check_index(index_path); !checked.ok()) return checked.error();
  if (!display_available()) return Error("没有可用的图形显示：DISPLAY 与 WAYLAND_DISPLAY 均未设置");

  QApplication application(argc, argv);
  auto shell = ApplicationShell::start(index_path);
  if (!shell.ok()) return shell.error();
  shell.value()->view()->show();
  QApplication::exec();
  shell.value()->view()->hide();
  (void)shell.value()->shut_down();
  return {};
}

}  // namespace larkspan::ui::shell
