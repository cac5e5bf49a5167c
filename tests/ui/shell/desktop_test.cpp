// The Qt desktop services as the controller uses them: from its own thread, waiting for the
// interface thread, and never left waiting once the interface is going.
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "desktop/qt_desktop.hpp"

namespace larkspan::ui::desktop {
namespace {

using namespace std::chrono_literals;

TEST(QtDesktop, FileDialogFiltersNameEveryPatternInBothLetterCasesInTheirOrder) {
  EXPECT_EQ(file_dialog_filters(app::FileChoice{}), QStringList());
  const app::FileChoice choice = app::FileChoice{}
                                     .add_filter("EXE / JAR", {"exe", "jar"})
                                     .add_pattern_filter("Java", {"java", "javaw.exe"})
                                     .add_pattern_filter("所有文件", {"*"});
  EXPECT_EQ(file_dialog_filters(choice),
            (QStringList{QStringLiteral("EXE / JAR (*.exe *.EXE *.jar *.JAR)"),
                         QStringLiteral("Java (java JAVA javaw.exe JAVAW.EXE)"), QStringLiteral("所有文件 (*)")}));
}

TEST(QtDesktop, TheClipboardIsWrittenOnTheInterfaceThreadForAnotherThread) {
  QtDesktop desktop(QCoreApplication::instance());
  auto copied = std::async(std::launch::async, [&] { return desktop.copy_text("/games/.minecraft/saves/新世界"); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return copied.wait_for(0ms) == std::future_status::ready; }, 5000));
  EXPECT_TRUE(copied.get().ok());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("/games/.minecraft/saves/新世界"));
}

TEST(QtDesktop, AWaitingRequestIsAnsweredOnceTheInterfaceCloses) {
  QtDesktop desktop(QCoreApplication::instance());
  // The interface thread does not run its events here, so the request can only end by close().
  auto copied = std::async(std::launch::async, [&] { return desktop.copy_text("x"); });
  EXPECT_EQ(copied.wait_for(300ms), std::future_status::timeout);
  desktop.close();
  ASSERT_EQ(copied.wait_for(5s), std::future_status::ready);
  EXPECT_FALSE(copied.get().ok());
  EXPECT_FALSE(desktop.choose_folder("").has_value()) << "later requests are answered at once";
  QCoreApplication::sendPostedEvents();  // the queued request runs now and finds nobody waiting
}

}  // namespace
}  // namespace larkspan::ui::desktop
