// The shell's tests run inside one widgets application (the desktop services use file dialogs and
// the clipboard); CTest points the toolkit at the offscreen platform.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
