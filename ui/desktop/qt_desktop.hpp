#pragma once
// The desktop services the controller asks for, done the Qt way on the interface thread: the file
// and folder choosers, the clipboard, and showing a path in the file manager. The controller waits
// for the answer; the interface thread never waits for the controller.

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

#include "app/desktop.hpp"

namespace larkspan::ui::desktop {

class QtDesktop : public app::Desktop {
 public:
  // Requests run on the thread of `gui` (the interface thread).
  explicit QtDesktop(QObject* gui);

  // From now on every waiting and later request is answered at once (cancelled or failed); called
  // before the interface goes away.
  void close();

  std::optional<std::filesystem::path> choose_file(const app::FileChoice& choice) override;
  std::optional<std::filesystem::path> choose_folder(const std::string& title) override;
  Status copy_text(const std::string& text) override;
  Status reveal(const std::filesystem::path& path) override;

 private:
  // Runs `work` on the interface thread and waits for it; `closed` answers when the interface is
  // going or gone.
  template <class T>
  T on_gui(std::function<T()> work, T closed);

  QPointer<QObject> gui_;
  std::shared_ptr<std::atomic<bool>> closed_ = std::make_shared<std::atomic<bool>>(false);
};

// The name filters of a file dialog, "name (*.a *.A *.b *.B)", in the choice's order. Each pattern
// is given in lower and in upper case: some native choosers match letter case exactly, and the
// checks a chosen file meets do not.
QStringList file_dialog_filters(const app::FileChoice& choice);

}  // namespace larkspan::ui::desktop
