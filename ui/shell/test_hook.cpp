#include "shell/test_hook.hpp"

#include <QQuickItem>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <sstream>

// Qt's entry for a key event from the window system (the one its test library drives): the event
// takes the road of the display server's key events, shortcuts included.
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* window, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers,
                                    const QString& text = QString(), bool autorepeat = false, ushort count = 1);

// Qt's window-system input queue, which its platform plugins feed with the display server's events
// (declared by Qt's platform headers, which are not installed): a wheel step given here is queued and
// delivered as a real one, with its timestamp and the scroll handling of the application.
class QWindowSystemInterface {
 public:
  static bool handleWheelEvent(QWindow* window, ulong timestamp, const QPointF& local, const QPointF& global,
                               QPoint pixelDelta, QPoint angleDelta, Qt::KeyboardModifiers mods, Qt::ScrollPhase phase,
                               Qt::MouseEventSource source, bool inverted);
};

namespace larkspan::ui::shell {

namespace {

QQuickItem* find_named(QQuickItem* root, const QString& name) {
  if (root == nullptr || root->objectName() == name) return root;
  for (QQuickItem* child : root->childItems()) {
    if (QQuickItem* found = find_named(child, name)) return found;
  }
  return nullptr;
}

QQuickItem* content_list(QQuickWindow& window) {
  return find_named(window.contentItem(), QStringLiteral("contentList"));
}

QString from_hex(const std::string& hex) {
  if (hex == "-") return QString();
  return QString::fromUtf8(QByteArray::fromHex(QByteArray::fromStdString(hex)));
}

}  // namespace

std::unique_ptr<TestHook> TestHook::from_environment(QQuickWindow& window, MainWindow& win) {
  const char* value = std::getenv("LARKSPAN_TEST_HOOK_FD");
  if (value == nullptr) return nullptr;
  int fd = -1;
  const std::string_view text(value);
  if (std::from_chars(text.data(), text.data() + text.size(), fd).ec != std::errc() || fd < 0) return nullptr;
  if (fcntl(fd, F_GETFD) < 0) return nullptr;
  return std::make_unique<TestHook>(window, win, fd);
}

TestHook::TestHook(QQuickWindow& window, MainWindow& win, int fd) : window_(&window), win_(&win), fd_(fd) {
  // The socket must not reach the programs the window starts.
  (void)fcntl(fd_, F_SETFD, FD_CLOEXEC);
  notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &TestHook::read_commands);
  connect(&window, &QQuickWindow::afterSynchronizing, this, &TestHook::note_synchronised, Qt::DirectConnection);
  connect(&window, &QQuickWindow::frameSwapped, this, &TestHook::report_frame, Qt::DirectConnection);
}

TestHook::~TestHook() {
  notifier_.reset();
  ::close(fd_);
}

void TestHook::note_synchronised() {
  // The interface thread is waiting while the frame is synchronised: its items may be read.
  QQuickItem* list = window_ ? content_list(*window_) : nullptr;
  rows_ = list == nullptr ? -1 : list->property("count").toInt();
  content_y_ = list == nullptr ? 0.0 : list->property("contentY").toDouble();
  busy_ = win_ != nullptr && win_->busy();
}

void TestHook::report_frame() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  std::ostringstream line;
  line << "frame " << std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() << ' ' << rows_.load() << ' '
       << content_y_.load() << ' ' << (busy_.load() ? 1 : 0);
  write_line(line.str());
}

void TestHook::write_line(const std::string& line) {
  const std::string out = line + '\n';
  std::lock_guard lock(write_mutex_);
  std::size_t written = 0;
  while (written < out.size()) {
    const ssize_t n = ::write(fd_, out.data() + written, out.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the bench has gone: nothing more to tell
    written += static_cast<std::size_t>(n);
  }
}

void TestHook::read_commands() {
  char buffer[4096];
  const ssize_t n = ::read(fd_, buffer, sizeof buffer);
  if (n <= 0) {
    if (n < 0 && errno == EINTR) return;
    notifier_->setEnabled(false);  // the bench has gone
    return;
  }
  pending_.append(buffer, static_cast<std::size_t>(n));
  for (std::size_t end = pending_.find('\n'); end != std::string::npos; end = pending_.find('\n')) {
    const std::string line = pending_.substr(0, end);
    pending_.erase(0, end + 1);
    run(line);
  }
}

void TestHook::run(const std::string& line) {
  QQuickWindow* window = window_.data();
  if (window == nullptr) return;
  std::istringstream words(line);
  std::string command;
  words >> command;
  if (command == "key") {
    int key = 0;
    int modifiers = 0;
    std::string hex;
    words >> key >> modifiers >> hex;
    const QString text = from_hex(hex);
    const auto mods = Qt::KeyboardModifiers(modifiers);
    qt_handleKeyEvent(window, QEvent::KeyPress, key, mods, text);
    qt_handleKeyEvent(window, QEvent::KeyRelease, key, mods, text);
  } else if (command == "wheel") {
    double x = 0;
    double y = 0;
    int delta = 0;
    words >> x >> y >> delta;
    const QPointF at(x, y);
    // Scrolling reads the time between steps, as a window system stamps it.
    const auto stamp = static_cast<ulong>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
    QWindowSystemInterface::handleWheelEvent(window, stamp, at, window->mapToGlobal(at), QPoint(), QPoint(0, delta),
                                             Qt::NoModifier, Qt::NoScrollPhase, Qt::MouseEventNotSynthesized, false);
  } else if (command == "locate") {
    QQuickItem* list = content_list(*window);
    if (list == nullptr) {
      write_line("list - - - -");
      return;
    }
    const QRectF place = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
    std::ostringstream answer;
    answer << "list " << place.x() << ' ' << place.y() << ' ' << place.width() << ' ' << place.height();
    write_line(answer.str());
  } else if (command == "close") {
    window->close();
  }
}

}  // namespace larkspan::ui::shell
