#include "shell/run.hpp"

#include <QApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include "shell/application_shell.hpp"
#include "shell/data_dir.hpp"
#include "shell/display.hpp"
#include "shell/session_end.hpp"
#include "shell/test_hook.hpp"

namespace larkspan::ui::shell {

Status run(int& argc, char** argv) {
  // Caught from the start, so that one that comes during start-up closes the window once it shows.
  auto session_signals = platform::SessionSignals::install();
  if (!session_signals.ok()) return session_signals.error();

  auto data_dir = prepare_data_dir(process_environment());
  if (!data_dir.ok()) return data_dir.error();
  // Held until the program ends: a second start on this data directory stops here.
  auto held = hold_data_dir(data_dir.value());
  if (!held.ok()) return held.error();
  const std::filesystem::path index_path = data_dir.value() / "index.db";
  auto notices = prepare_index(index_path);
  if (!notices.ok()) return notices.error();
  auto display = check_display(process_environment());
  if (!display.ok()) return display.error();

  // Qt Quick's software renderer unless the user chose another: the window a user sees is the one
  // the window tests check, and it needs no OpenGL driver (a software one alone holds 120 MiB more).
  if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  // The toolkit opens the platform that was checked, not one of its own choosing.
  ApplicationArguments arguments(argc, argv, process_environment(), display.value().platform);
  QApplication application(arguments.argc(), arguments.argv());
  display.value().connection.close();  // the application has its own connection now
  auto shell = ApplicationShell::start(index_path, std::move(notices).value());
  if (!shell.ok()) return shell.error();
  SessionEndWatch session_end(*session_signals.value(), [view = QPointer<QQuickWindow>(shell.value()->view())] {
    if (view) view->close();
  });
  const std::unique_ptr<TestHook> hook = TestHook::from_environment(*shell.value()->view(), shell.value()->window());
  shell.value()->view()->show();
  QApplication::exec();
  shell.value()->view()->hide();
  (void)shell.value()->shut_down();
  return {};
}

}  // namespace larkspan::ui::shell
