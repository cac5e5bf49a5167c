// The window's tests run inside one widgets application, as the program does: some tests install the
// shell's handlers, which bring the desktop services and their widgets along. CTest points the
// toolkit at the offscreen platform.
#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

#include "ui/support/test_deadline.hpp"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  larkspan::testing::install_test_deadline();
  // Kept to the end of the process: the scene graph's caches outlive a destroyed application badly.
  static int app_argc = 1;
  static char name[] = "test_ui_window";
  static char* app_argv[] = {name, nullptr};
  [[maybe_unused]] static QApplication* const application = std::make_unique<QApplication>(app_argc, app_argv).release();
  return RUN_ALL_TESTS();
}
