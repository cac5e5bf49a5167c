#pragma once
// Stand-ins for the user at the Qt choosers the controller opens: each answers the next chooser that
// shows with a given path.

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <filesystem>
#include <functional>

namespace larkspan::ui::shell {

// Answers the next file dialog, whatever the timing: the dialog may show before or after this answer
// is made, and an accept that the dialog refuses (its folder not read yet, a warning box about the
// name) is tried again on the next beat, closing any box the dialog put up, until the dialog has gone.
class ChooserAnswer {
 public:
  explicit ChooserAnswer(std::function<void(QFileDialog&)> fill) : fill_(std::move(fill)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { beat(); });
    timer_.start(20);
  }

 private:
  void beat() {
    if (answered_ && dialog_.isNull()) {
      timer_.stop();  // answered and closed: a later chooser is someone else's
      return;
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal); box != nullptr && !dialog_.isNull()) {
      box->done(QMessageBox::Ok);
      return;
    }
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (dialog == nullptr) return;
    if (dialog_ != dialog) {
      dialog_ = dialog;
      fill_(*dialog);
      answered_ = true;
    }
    QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
  }

  std::function<void(QFileDialog&)> fill_;
  QPointer<QFileDialog> dialog_;
  bool answered_ = false;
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
