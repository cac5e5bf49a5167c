// The shell's tests run inside one widgets application (the desktop services use file dialogs and
// the clipboard); CTest points the toolkit at the offscreen platform.
#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

#include "ui/support/test_deadline.hpp"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  larkspan::testing::install_test_deadline();
  // Kept to the end of the process: the scene graph's caches outlive a destroyed application badly.
  static int app_argc = 1;
  static char name[] = "test_ui_shell";
  static char* app_argv[] = {name, nullptr};
  [[maybe_unused]] static QApplication* const application = std::make_unique<QApplication>(app_argc, app_argv).release();
  return RUN_ALL_TESTS();
}
