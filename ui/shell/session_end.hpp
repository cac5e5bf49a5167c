#pragma once
// A request from the desktop session to end the program (SIGTERM, SIGINT, SIGHUP) answered like the
// user's close of the window: the running task is cancelled, queued saves are still carried out and
// the threads are waited for, instead of the process ending at once.

#include <QObject>
#include <QSocketNotifier>

#include <functional>
#include <memory>

#include "platform/session_signals.hpp"

namespace larkspan::ui::shell {

class SessionEndWatch : public QObject {
 public:
  // Calls `close` on the interface thread for each signal that `caught` holds, including those
  // that came before this watch was made.
  SessionEndWatch(platform::SessionSignals& caught, std::function<void()> close, QObject* parent = nullptr);

 private:
  void on_readable();

  platform::SessionSignals& signals_;
  std::function<void()> close_;
  QSocketNotifier notifier_;
};

}  // namespace larkspan::ui::shell
