#pragma once
// What the preview and execution tasks report while they run. The controller turns these records into
// its own Events; the tasks only need somewhere to send them.

#include <cstdint>
#include <functional>
#include <string>
#include <variant>

#include "records/operation.hpp"

namespace larkspan::operations {

struct StatusEvent {
  std::string text;
};
struct ProgressEvent {
  float fraction = 0;
  std::string text;
};
struct PreviewReadyEvent {
  std::string fingerprint;
  records::Plan plan;
};
struct OperationMessageEvent {
  std::string text;
};

using OperationEvent = std::variant<StatusEvent, ProgressEvent, PreviewReadyEvent, OperationMessageEvent>;

// Never blocks; a send that cannot be delivered is dropped by the sender.
using EventSender = std::function<void(OperationEvent)>;

// Progress of the copy-type units of one run: at most one event per 200 ms, and the last state
// always once a unit's copying ends.
class ProgressReporter {
 public:
  ProgressReporter(const EventSender& events, uint64_t total, int64_t interval_ms = 200)
      : events_(events), total_(total == 0 ? 1 : total), interval_ms_(interval_ms) {}

  // `done` bytes of the whole run are copied; `text` describes the unit.
  void update(uint64_t done, const std::string& text);
  // Sends the last state if it was held back.
  void flush();

 private:
  const EventSender& events_;
  uint64_t total_;
  int64_t interval_ms_;
  int64_t last_sent_ms_ = -1;
  bool pending_ = false;
  uint64_t done_ = 0;
  std::string text_;
};

}  // namespace larkspan::operations
