#pragma once
// Stand-ins for the user at the Qt choosers the controller opens: each answers the next chooser that
// shows with a given path.

#include <QApplication>
#include <QFileDialog>
#include <QStringList>
#include <QTimer>

#include <filesystem>
#include <functional>

namespace larkspan::ui::shell {

// Fills in the next file dialog as soon as it shows, then accepts it.
class ChooserAnswer {
 public:
  explicit ChooserAnswer(std::function<void(QFileDialog&)> fill) : fill_(std::move(fill)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      fill_(*dialog);
      QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
      timer_.stop();
    });
    timer_.start(20);
  }

 private:
  std::function<void(QFileDialog&)> fill_;
  QTimer timer_;
};

// Answers the folder chooser with `folder`.
class FolderChooserAnswer {
 public:
  explicit FolderChooserAnswer(const std::filesystem::path& folder)
      : answer_([text = QString::fromStdString(folder.string())](QFileDialog& dialog) { dialog.setDirectory(text); }) {}

 private:
  ChooserAnswer answer_;
};

// Answers the file chooser with `file`, after switching to its last filter (every file) as a user
// would for a file the first filter hides; keeps the filters it offered.
class FileChooserAnswer {
 public:
  explicit FileChooserAnswer(const std::filesystem::path& file)
      : answer_([this, text = QString::fromStdString(file.string())](QFileDialog& dialog) {
          offered_ = dialog.nameFilters();
          first_selected_ = dialog.selectedNameFilter();
          if (!offered_.isEmpty()) dialog.selectNameFilter(offered_.back());
          dialog.selectFile(text);
        }) {}
  FileChooserAnswer(const FileChooserAnswer&) = delete;
  FileChooserAnswer& operator=(const FileChooserAnswer&) = delete;

  const QStringList& offered() const { return offered_; }
  const QString& first_selected() const { return first_selected_; }

 private:
  QStringList offered_;
  QString first_selected_;
  ChooserAnswer answer_;
};

}  // namespace larkspan::ui::shell
