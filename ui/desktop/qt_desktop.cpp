#include "desktop/qt_desktop.hpp"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QThread>
#include <QUrl>

#include <condition_variable>
#include <mutex>
#include <optional>

namespace larkspan::ui::desktop {

namespace {

constexpr auto kPollClosed = std::chrono::milliseconds(100);
constexpr int kFileManagerTimeoutMs = 3000;

QString native_text(const std::filesystem::path& path) { return QFile::decodeName(QByteArray::fromStdString(path.native())); }

std::filesystem::path native_path(const QString& text) { return std::filesystem::path(QFile::encodeName(text).toStdString()); }

// Asks the desktop's file manager to show the item selected.
bool show_in_file_manager(const QUrl& url) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusInterface manager(QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
                         QStringLiteral("org.freedesktop.FileManager1"), bus);
  if (!manager.isValid()) return false;
  manager.setTimeout(kFileManagerTimeoutMs);
  const QDBusMessage reply = manager.call(QStringLiteral("ShowItems"), QStringList{url.toString()}, QString());
  return reply.type() == QDBusMessage::ReplyMessage;
}

template <class T>
struct Answer {
  std::mutex mutex;
  std::condition_variable ready;
  std::optional<T> value;
};

}  // namespace

QStringList file_dialog_filters(const app::FileChoice& choice) {
  QStringList filters;
  for (const app::FileChoice::Filter& filter : choice.filters) {
    QStringList patterns;
    for (const std::string& pattern : filter.patterns) {
      const QString text = QString::fromStdString(pattern);
      for (const QString& form : {text.toLower(), text.toUpper()}) {
        if (!patterns.contains(form)) patterns << form;
      }
    }
    filters << QString::fromStdString(filter.name) + QStringLiteral(" (") + patterns.join(u' ') + u')';
  }
  return filters;
}

QtDesktop::QtDesktop(QObject* gui) : gui_(gui) {}

void QtDesktop::close() { closed_->store(true); }

template <class T>
T QtDesktop::on_gui(std::function<T()> work, T closed) {
  if (closed_->load() || gui_.isNull()) return closed;
  if (QThread::currentThread() == gui_->thread()) return work();
  auto answer = std::make_shared<Answer<T>>();
  const bool queued = QMetaObject::invokeMethod(
      gui_.data(),
      [answer, work = std::move(work)] {
        T value = work();
        std::lock_guard lock(answer->mutex);
        answer->value = std::move(value);
        answer->ready.notify_all();
      },
      Qt::QueuedConnection);
  if (!queued) return closed;
  std::unique_lock lock(answer->mutex);
  while (!answer->value) {
    if (closed_->load()) return closed;
    answer->ready.wait_for(lock, kPollClosed);
  }
  return std::move(*answer->value);
}

std::optional<std::filesystem::path> QtDesktop::choose_file(const app::FileChoice& choice) {
  const QString filter = file_dialog_filters(choice).join(QStringLiteral(";;"));
  return on_gui<std::optional<std::filesystem::path>>(
      [filter]() -> std::optional<std::filesystem::path> {
        const QString chosen = QFileDialog::getOpenFileName(nullptr, QString(), QString(), filter);
        if (chosen.isEmpty()) return std::nullopt;
        return native_path(chosen);
      },
      std::nullopt);
}

std::optional<std::filesystem::path> QtDesktop::choose_folder(const std::string& title) {
  const QString caption = QString::fromStdString(title);
  return on_gui<std::optional<std::filesystem::path>>(
      [caption]() -> std::optional<std::filesystem::path> {
        const QString chosen = QFileDialog::getExistingDirectory(nullptr, caption);
        if (chosen.isEmpty()) return std::nullopt;
        return native_path(chosen);
      },
      std::nullopt);
}

Status QtDesktop::copy_text(const std::string& text) {
  const QString content = QString::fromStdString(text);
  return on_gui<Status>(
      [content]() -> Status {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (clipboard == nullptr) return Error("剪贴板不可用");
        clipboard->setText(content);
        return {};
      },
      Error("剪贴板不可用"));
}

Status QtDesktop::reveal(const std::filesystem::path& path) {
  const QUrl item = QUrl::fromLocalFile(native_text(path));
  // The session bus is safe to use from this thread; only the fallback needs the interface thread.
  if (show_in_file_manager(item)) return {};
  const QUrl parent = QUrl::fromLocalFile(native_text(path.parent_path()));
  return on_gui<Status>(
      [parent]() -> Status {
        if (QDesktopServices::openUrl(parent)) return {};
        return Error("无法打开文件管理器：" + parent.toLocalFile().toStdString());
      },
      Error("无法打开文件管理器"));
}

}  // namespace larkspan::ui::desktop
