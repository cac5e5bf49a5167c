// The program as a Linux desktop sees it: the desktop file name that Wayland compositors match the
// window by, and Qt's own dialogs (the file choosers) in the window's language.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTranslator>

#include <gtest/gtest.h>

#include "ui/support/window_harness.hpp"

namespace larkspan::testing {
namespace {

TEST(DesktopIntegration, TheWindowNamesItsDesktopFile) {
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("larkspan"));
}

TEST(DesktopIntegration, QtsOwnDialogTextsFollowTheWindowsLanguage) {
  QTranslator probe;
  if (!ui::load_qt_chinese(probe)) GTEST_SKIP() << "Qt's translations (qt6-translations-l10n) are not installed";
  WindowHarness h;
  ASSERT_TRUE(h.loaded());
  struct Text {
    const char* context;
    const char* source;
  };
  const Text texts[] = {{"QFileDialog", "Look in:"},
                        {"QFileDialog", "Directory:"},
                        {"QFileDialog", "&Choose"},
                        {"QPlatformTheme", "Cancel"}};
  for (const Text& text : texts) {
    h.text().set_english(false);
    const QString chinese = QCoreApplication::translate(text.context, text.source);
    EXPECT_NE(chinese, QString::fromLatin1(text.source)) << text.source;
    EXPECT_FALSE(chinese.isEmpty()) << text.source;
    h.text().set_english(true);
    EXPECT_EQ(QCoreApplication::translate(text.context, text.source), QString::fromLatin1(text.source));
  }
}

}  // namespace
}  // namespace larkspan::testing
