/*
 * Throttles progress events: update keeps the newest state and sends it when the interval has
 * passed, so the caller must call flush after its last update.
 */
#include "operations/events.hpp"

#include "paths/clock.hpp"

namespace larkspan::operations {

void ProgressReporter::update(uint64_t done, const std::string& text) {
  done_ = done;
  if (text_ != text) text_ = text;
  pending_ = true;
  const int64_t now = clock::now_ms();
  // A negative time means nothing was sent yet, so the first update goes out at once.
  if (last_sent_ms_ < 0 || now - last_sent_ms_ >= interval_ms_) {
    last_sent_ms_ = now;
    flush();
  }
}

void ProgressReporter::flush() {
  if (!pending_) return;
  pending_ = false;
  if (events_) {
    events_(ProgressEvent{static_cast<float>(done_) / static_cast<float>(total_), text_});
  }
}

}  // namespace larkspan::operations
