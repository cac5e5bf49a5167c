#pragma once
// The signals that ask a desktop program to end (SIGTERM from `kill` or a logout, SIGINT from a
// terminal, SIGHUP when the terminal or session goes away), turned into bytes on a pipe. The handler
// only writes one byte, which is safe inside a signal handler; the interface thread watches the
// pipe and answers the signal as it answers a close of the window.

#include <signal.h>

#include <memory>
#include <vector>

#include "platform/unique_fd.hpp"
#include "records/error.hpp"

namespace larkspan::platform {

class SessionSignals {
 public:
  // Installs the handlers; at most one instance at a time (the handler has a single pipe to write to).
  static Result<std::unique_ptr<SessionSignals>> install();

  // Puts back the actions that were in force before install().
  ~SessionSignals();
  SessionSignals(const SessionSignals&) = delete;
  SessionSignals& operator=(const SessionSignals&) = delete;

  // Readable once a signal has come and until take() has read it.
  int readable_fd() const { return read_end_.get(); }

  // The signals that came since the last call, oldest first; never waits.
  std::vector<int> take();

  // SIGTERM, SIGINT and SIGHUP.
  static const std::vector<int>& handled();

 private:
  struct Key {
    explicit Key() = default;
  };

 public:
  explicit SessionSignals(Key) {}

 private:
  UniqueFd read_end_;
  UniqueFd write_end_;
  std::vector<std::pair<int, struct sigaction>> previous_;
};

}  // namespace larkspan::platform
