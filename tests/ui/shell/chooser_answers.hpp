#pragma once
// Stand-ins for the user at the Qt choosers the controller opens: each answers the next chooser that
// shows with a given path.

#include <QApplication>
#include <QFileDialog>
#include <QStringList>
#include <QTimer>

#include <filesystem>

namespace larkspan::ui::shell {

// Answers the folder chooser with `folder` as soon as it shows, as a user would.
class FolderChooserAnswer {
 public:
  explicit FolderChooserAnswer(std::filesystem::path folder) : folder_(std::move(folder)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      dialog->setDirectory(QString::fromStdString(folder_.string()));
      QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
      timer_.stop();
    });
    timer_.start(20);
  }

 private:
  std::filesystem::path folder_;
  QTimer timer_;
};

// Answers the file chooser with `file` as soon as it shows, after switching to its last filter (every
// file) as a user would for a file the first filter hides; keeps the filters it offered.
class FileChooserAnswer {
 public:
  explicit FileChooserAnswer(std::filesystem::path file) : file_(std::move(file)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      offered_ = dialog->nameFilters();
      first_selected_ = dialog->selectedNameFilter();
      if (!offered_.isEmpty()) dialog->selectNameFilter(offered_.back());
      dialog->selectFile(QString::fromStdString(file_.string()));
      QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
      timer_.stop();
    });
    timer_.start(20);
  }

  const QStringList& offered() const { return offered_; }
  const QString& first_selected() const { return first_selected_; }

 private:
  std::filesystem::path file_;
  QStringList offered_;
  QString first_selected_;
  QTimer timer_;
};

}  // namespace larkspan::ui::shell
