/*
 * Carries file, folder and clipboard requests from a calling thread to the thread of the `gui`
 * object and hands the result back. The choosers and the clipboard call turn their arguments into
 * Qt strings first, then pass a closure to `on_gui`, which queues it and blocks the caller until
 * there is a value or `close` has set the shared flag. Showing a path skips that route and runs on
 * the calling thread.
 */
#include "desktop/qt_desktop.hpp"

#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QThread>

#include <condition_variable>
#include <mutex>
#include <optional>

#include "paths/shell.hpp"

namespace larkspan::ui::desktop {

namespace {

constexpr auto kPollClosed = std::chrono::milliseconds(100);
std::filesystem::path native_path(const QString& text) {
  return std::filesystem::path(QFile::encodeName(text).toStdString());
}

// One request's result, held by both the waiter and the queued closure, so a closure that runs
// after the waiter gave up on `close` still has somewhere to write.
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
      // A pattern "*.Jar" becomes "*.jar *.JAR"; one without letters, such as "*.*", is the same
      // in both cases and is listed once.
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
  // A caller already on that thread must run the work directly: queuing it and then waiting would
  // block the very event loop that has to deliver it.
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
  // The value is tested before the flag, so an answer that has already arrived is returned even
  // after `close`.
  while (!answer->value) {
    if (closed_->load()) return closed;
    // `close` sets the flag without notifying, so the wait ends every 100 ms to look at it again.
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
  // Captured by value below, since the closure may run after this call has returned and `title` is
  // gone.
  const QString caption = QString::fromStdString(title);
  return on_gui<std::optional<std::filesystem::path>>(
      [caption]() -> std::optional<std::filesystem::path> {
        const QString chosen = QFileDialog::getExistingDirectory(nullptr, caption);
        // A cancelled dialog gives an empty string, which the caller sees just as it sees a closed
        // interface: no path.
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

// The one way the program shows a path in the file manager: the link guard first (a missing path or a
// link on the way is refused with its text), then the file manager asked over the session bus, else
// the containing folder opened. Runs helper programs only, so it needs nothing of the interface thread.
Status QtDesktop::reveal(const std::filesystem::path& path) { return shell::reveal_in_explorer(path); }

}  // namespace larkspan::ui::desktop
