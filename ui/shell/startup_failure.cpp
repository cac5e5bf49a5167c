#include "shell/startup_failure.hpp"

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include <cstdio>
#include <memory>

#include "i18n/i18n.hpp"
#include "i18n/linux_facts.hpp"
#include "shell/display.hpp"

namespace larkspan::ui::shell {

std::string startup_failure_text(const Error& error) {
  // Always Chinese (the language setting is not known yet), with each message as Linux shows it.
  std::string text = "无法启动：" + i18n::chinese_for_linux(error.message());
  for (const Error* cause = error.cause(); cause != nullptr; cause = cause->cause()) {
    text += ": " + i18n::chinese_for_linux(cause->message());
  }
  return text;
}

std::string startup_failure_box_text(const Error& error) {
  return startup_failure_text(error) + "\n\n" + i18n::translate("无法启动：" + error.chain(), true);
}

void report_startup_failure(const Error& error) {
  const std::string text = startup_failure_text(error);
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  // A box nobody can see would wait for ever.
  std::optional<UsableDisplay> display = visible_display(process_environment());
  if (!display) return;

  // The failure may come before the application object exists, or after it has gone.
  char name[] = "larkspan";
  char* own_argv[] = {name, nullptr};
  ApplicationArguments arguments(1, own_argv, process_environment(), display->platform);
  std::unique_ptr<QApplication> own_application;
  if (QCoreApplication::instance() == nullptr) {
    own_application = std::make_unique<QApplication>(arguments.argc(), arguments.argv());
  }
  display->connection.close();
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;  // no widgets to show a box with

  QMessageBox box(QMessageBox::Critical, QStringLiteral("Larkspan"),
                  QString::fromStdString(startup_failure_box_text(error)), QMessageBox::Ok);
  box.exec();
}

}  // namespace larkspan::ui::shell
