#include "shell/startup_failure.hpp"

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include <cstdio>
#include <memory>

#include "shell/display.hpp"

namespace larkspan::ui::shell {

std::string startup_failure_text(const Error& error) { return "无法启动：" + error.chain(); }

void report_startup_failure(const Error& error) {
  const std::string text = startup_failure_text(error);
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  // A box nobody can see would wait for ever.
  if (!display_visible()) return;

  // The failure may come before the application object exists, or after it has gone.
  static int argc = 1;
  static char name[] = "larkspan";
  static char* argv[] = {name, nullptr};
  std::unique_ptr<QApplication> own_application;
  if (QCoreApplication::instance() == nullptr) own_application = std::make_unique<QApplication>(argc, argv);
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;  // no widgets to show a box with

  QMessageBox box(QMessageBox::Critical, QStringLiteral("Larkspan"), QString::fromStdString(text), QMessageBox::Ok);
  box.exec();
}

}  // namespace larkspan::ui::shell
