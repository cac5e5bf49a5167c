#pragma once
// The whole application on a data folder for an end-to-end test: the shell with the real controller
// and the window shown offscreen, shut down at the end of the scope.

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/application_shell.hpp"
#include "ui/support/model_testers.hpp"

namespace larkspan::ui::shell {

inline QQuickItem* find_named(QQuickItem* root, const QString& name) {
  if (root == nullptr || root->objectName() == name) return root;
  for (QQuickItem* child : root->childItems()) {
    if (QQuickItem* found = find_named(child, name)) return found;
  }
  return nullptr;
}

class RunningShell {
 public:
  // `notices` are what start-up hands the shell to tell the user.
  explicit RunningShell(const std::filesystem::path& index_path, std::vector<std::string> notices = {}) {
    auto started = ApplicationShell::start(index_path, std::move(notices));
    EXPECT_TRUE(started.ok()) << (started.ok() ? "" : started.error().chain());
    if (!started.ok()) return;
    shell_ = std::move(started).value();
    model_testers_.emplace(shell_->window());
    shell_->view()->show();
  }
  ~RunningShell() { close(); }
  RunningShell(const RunningShell&) = delete;
  RunningShell& operator=(const RunningShell&) = delete;

  bool ok() const { return shell_ != nullptr; }
  // Ends the program as it ends after its event loop, before the end of the scope (a test that looks
  // at the disk afterwards, or starts the program again): the window is hidden, both threads end in
  // time, and the shell and its window are deleted.
  void close() {
    if (!shell_) return;
    if (QQuickWindow* view = shell_->view()) view->hide();  // none once shut down
    EXPECT_TRUE(shell_->shut_down()) << "both threads ended in time";
    EXPECT_FALSE(shell_->controller_running());
    shell_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // What the program does after its event loop: true when both threads ended in time.
  bool shut_down() { return shell_->shut_down(); }
  bool appearance_pending() {
    auto state = shell_->state().try_borrow();
    return !state || (*state)->appearance_pending;
  }
  MainWindow& win() { return shell_->window(); }
  // The interface state between two handler calls (nothing while a handler or the pump holds it).
  std::optional<UiStateCell::Borrow> state() { return shell_->state().try_borrow(); }
  QQuickWindow* view() { return shell_->view(); }
  QQuickItem* item(const char* name) { return find_named(shell_->view()->contentItem(), QString::fromUtf8(name)); }
  bool idle_with_status(const QString& prefix) {
    return QTest::qWaitFor([&] { return !win().busy() && win().status_text().startsWith(prefix); }, 60000);
  }

 private:
  std::unique_ptr<ApplicationShell> shell_;
  std::optional<testing::WindowModelTesters> model_testers_;
};

}  // namespace larkspan::ui::shell
