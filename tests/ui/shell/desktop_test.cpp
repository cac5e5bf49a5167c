// The Qt desktop services as the controller uses them: from its own thread, waiting for the
// interface thread, and never left waiting once the interface is going.
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "desktop/qt_desktop.hpp"
#include "i18n/i18n.hpp"
#include "paths/shell.hpp"
#include "support/temp_dir.hpp"

namespace larkspan::ui::desktop {
namespace {

using namespace std::chrono_literals;

// Desktop requests are made through QtDesktop from a second thread while the test's own thread
// plays the interface thread. That thread must run its events for a request to be carried out, so
// the tests wait with QTest::qWaitFor, or hold events back on purpose to see what close() does.
// For reveal, the PrivateBus fixture starts its own dbus-daemon, points the session address at it
// and registers a StandInFileManager that records the URIs it gets. The file dialog filters are a
// plain conversion and need none of this.
TEST(QtDesktop, FileDialogFiltersNameEveryPatternInBothLetterCasesInTheirOrder) {
  EXPECT_EQ(file_dialog_filters(app::FileChoice{}), QStringList());
  // add_filter takes extensions and puts "*." before each, while add_pattern_filter keeps its
  // patterns as given. Each is followed by its upper-case form, except "*", which has none of its
  // own and is listed once.
  const app::FileChoice choice = app::FileChoice{}
                                     .add_filter("EXE / JAR", {"exe", "jar"})
                                     .add_pattern_filter("Java", {"java", "javaw.exe"})
                                     .add_pattern_filter("所有文件", {"*"});
  EXPECT_EQ(file_dialog_filters(choice),
            (QStringList{QStringLiteral("EXE / JAR (*.exe *.EXE *.jar *.JAR)"),
                         QStringLiteral("Java (java JAVA javaw.exe JAVAW.EXE)"), QStringLiteral("所有文件 (*)")}));
}

// The call waits for the interface thread, so it is made from another one; on this thread nothing
// would be left to run the events.
TEST(QtDesktop, TheClipboardIsWrittenOnTheInterfaceThreadForAnotherThread) {
  QtDesktop desktop(QCoreApplication::instance());
  auto copied = std::async(std::launch::async, [&] { return desktop.copy_text("/games/.minecraft/saves/新世界"); });
  // Runs this thread's events while polling the future. Calling get() straight away would block
  // the very thread the request waits for.
  ASSERT_TRUE(QTest::qWaitFor([&] { return copied.wait_for(0ms) == std::future_status::ready; }, 5000));
  EXPECT_TRUE(copied.get().ok());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("/games/.minecraft/saves/新世界"));
}

TEST(QtDesktop, AWaitingRequestIsAnsweredOnceTheInterfaceCloses) {
  QtDesktop desktop(QCoreApplication::instance());
  // The interface thread does not run its events here, so the request can only end by close().
  auto copied = std::async(std::launch::async, [&] { return desktop.copy_text("x"); });
  // Shows that the request really is waiting before close() is called, so its end below is due to
  // close().
  EXPECT_EQ(copied.wait_for(300ms), std::future_status::timeout);
  desktop.close();
  ASSERT_EQ(copied.wait_for(5s), std::future_status::ready);
  // The waiting caller gets an error, not a success for text that was never copied.
  EXPECT_FALSE(copied.get().ok());
  EXPECT_FALSE(desktop.choose_folder("").has_value()) << "later requests are answered at once";
  QCoreApplication::sendPostedEvents();  // the queued request runs now and finds nobody waiting
}

// A stand-in file manager on a private session bus: it answers ShowItems and keeps the URIs it was
// asked to show.
class StandInFileManager : public QDBusVirtualObject {
 public:
  // Returning false leaves calls other than ShowItems unhandled. For ShowItems the list is filled
  // before the reply goes out, so a caller that has its answer finds the URIs already kept.
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() != QStringLiteral("ShowItems")) return false;
    {
      std::lock_guard lock(mutex_);
      // A missing first argument gives an empty list, so nothing is added.
      for (const QString& uri : message.arguments().value(0).toStringList()) shown_.push_back(uri.toStdString());
    }
    connection.send(message.createReply());
    return true;
  }
  QString introspect(const QString&) const override { return {}; }
  // Returns a copy made under the lock, so the caller can read it while further messages arrive.
  std::vector<std::string> shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> shown_;
};

// SetUp has a fixed order: write the configuration, start the daemon, read its address, put it in
// the environment, then register the file manager. A test may call reveal only after that.
class PrivateBus : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::filesystem::path config = temp_.path() / "bus.conf";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the daemon reads it.
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                             "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig><type>session</type><listen>unix:dir="
                          << temp_.path().string()
                          << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                             "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                             "<allow own=\"*\"/></policy></busconfig>\n";
    // With --nofork the daemon stays the child process that TearDown can kill, and
    // --print-address=1 writes its address to the standard output read below.
    daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                                                  QStringLiteral("--config-file=") + QString::fromStdString(config)});
    if (!daemon_.waitForStarted(5000)) GTEST_SKIP() << "dbus-daemon is not available";
    ASSERT_TRUE(daemon_.waitForReadyRead(10000));
    address_ = daemon_.readLine().trimmed();
    ASSERT_FALSE(address_.isEmpty());
    saved_ = std::getenv("DBUS_SESSION_BUS_ADDRESS") ? std::getenv("DBUS_SESSION_BUS_ADDRESS") : "";
    // Tells an unset variable from an empty one, which saved_ alone cannot; TearDown restores the
    // two differently.
    had_ = std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.constData(), 1);
    // A connection of its own name, opened by address, for the file manager's side of the bus.
    bus_.emplace(QDBusConnection::connectToBus(QString::fromLatin1(address_), QStringLiteral("stand-in")));
    ASSERT_TRUE(bus_->isConnected());
    // The object is registered before the service name is taken, so whoever finds the name also
    // finds the object.
    ASSERT_TRUE(bus_->registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager_));
    ASSERT_TRUE(bus_->registerService(QStringLiteral("org.freedesktop.FileManager1")));
  }
  void TearDown() override {
    // TearDown also runs when SetUp skipped or failed early, and then there is no connection to
    // undo.
    if (bus_) {
      bus_->unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
      // bus_ holds a reference to the connection, so it is let go before the connection is closed
      // by name.
      bus_.reset();
      QDBusConnection::disconnectFromBus(QStringLiteral("stand-in"));
    }
    if (had_) {
      ::setenv("DBUS_SESSION_BUS_ADDRESS", saved_.c_str(), 1);
    } else {
      ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    daemon_.kill();
    // Waits until the process has ended, before the temporary folder with its socket is removed.
    daemon_.waitForFinished(5000);
  }

  // The program's reveal, from another thread while this one answers as the file manager.
  Status reveal(QtDesktop& desktop, const std::filesystem::path& path) {
    auto done = std::async(std::launch::async, [&] { return desktop.reveal(path); });
    // EXPECT is used because ASSERT cannot return from a function that gives back a Status.
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.wait_for(0ms) == std::future_status::ready; }, 30000));
    return done.get();
  }

  testing::TempDir temp_;
  QProcess daemon_;
  QByteArray address_;
  std::string saved_;
  bool had_ = false;
  std::optional<QDBusConnection> bus_;
  StandInFileManager manager_;
};

// Two refusals come first and one success last, so the file manager's list shows whether a refused
// path ever reached it.
TEST_F(PrivateBus, RevealRefusesAMissingOrLinkedPathAndShowsARealFolder) {
  QtDesktop desktop(QCoreApplication::instance());
  // Links in the temporary path itself are resolved, since the messages and the URI below are
  // compared as text.
  const std::filesystem::path root = std::filesystem::canonical(temp_.path());
  const std::filesystem::path world = root / "saves/World";
  std::filesystem::create_directories(world);
  // The link leads to a real folder, so its refusal is due to the link and not to a missing
  // target.
  std::filesystem::create_directory_symlink(world, root / "saves/Linked");

  const Status missing = reveal(desktop, root / "saves/Gone");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message(), "路径不可访问：" + (root / "saves/Gone").string());
  // The translation changes the words before the path and keeps the path as it is.
  EXPECT_EQ(i18n::translate(missing.error().message(), true), "Path unavailable: " + (root / "saves/Gone").string());

  const Status linked = reveal(desktop, root / "saves/Linked");
  ASSERT_FALSE(linked.ok());
  EXPECT_EQ(linked.error().message(), "默认不跟随符号链接或重解析点：" + (root / "saves/Linked").string());
  EXPECT_TRUE(manager_.shown().empty()) << "nothing was shown for a refused path";

  const Status shown = reveal(desktop, world);
  EXPECT_TRUE(shown.ok()) << shown.error().chain();
  // Exactly one URI: the real folder was shown once and neither refused path was added.
  EXPECT_EQ(manager_.shown(), std::vector<std::string>{shell::file_uri(world)});
}

}  // namespace
}  // namespace larkspan::ui::desktop
