#pragma once
// Tells when the user acts in the window: a key press or a mouse press anywhere in it, dialogs
// included. The status line keeps a result on show until then.

#include <QObject>
#include <QPointer>

#include <functional>

class QEvent;

namespace larkspan::ui::shell {

class UserInputWatch : public QObject {
 public:
  // Watches `window` and runs `acted` on each key or mouse press; a window gone first is left alone.
  UserInputWatch(QObject& window, std::function<void()> acted);
  ~UserInputWatch() override;
  UserInputWatch(const UserInputWatch&) = delete;
  UserInputWatch& operator=(const UserInputWatch&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QObject> window_;
  std::function<void()> acted_;
};

}  // namespace larkspan::ui::shell
