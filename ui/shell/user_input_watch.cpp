/*
 * Runs a callback on each key press, mouse press, double click or touch start that reaches the
 * watched object, and lets the event go on to its receiver.
 */
#include "shell/user_input_watch.hpp"

#include <QEvent>

namespace larkspan::ui::shell {

UserInputWatch::UserInputWatch(QObject& window, std::function<void()> acted)
    : window_(&window), acted_(std::move(acted)) {
  window_->installEventFilter(this);
}

UserInputWatch::~UserInputWatch() {
  // The pointer is null once the window has been destroyed.
  if (window_) window_->removeEventFilter(this);
}

bool UserInputWatch::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin: acted_(); break;
    default: break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace larkspan::ui::shell
