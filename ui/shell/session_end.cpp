#include "shell/session_end.hpp"

namespace larkspan::ui::shell {

SessionEndWatch::SessionEndWatch(platform::SessionSignals& caught, std::function<void()> close, QObject* parent)
    : QObject(parent), signals_(caught), close_(std::move(close)), notifier_(caught.readable_fd(), QSocketNotifier::Read) {
  connect(&notifier_, &QSocketNotifier::activated, this, [this] { on_readable(); });
}

void SessionEndWatch::on_readable() {
  // Several signals in a row ask for one close; a second close request while a task ends gets the
  // same answer as the first.
  if (signals_.take().empty()) return;
  if (close_) close_();
}

}  // namespace larkspan::ui::shell
