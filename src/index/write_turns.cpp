/*
 * Keeps a mutex-guarded list of waiting writers and lets a caller sleep on a condition variable
 * until no marks but its own remain or a time limit passes.
 */
#include "index/write_turns.hpp"

#include <algorithm>

namespace larkspan::index {

void WriteTurns::waiting(const void* who) {
  std::lock_guard lock(mutex_);
  waiting_.push_back(who);
}

void WriteTurns::done(const void* who) {
  {
    std::lock_guard lock(mutex_);
    auto at = std::find(waiting_.begin(), waiting_.end(), who);
    if (at != waiting_.end()) waiting_.erase(at);
  }
  changed_.notify_all();
}

// Reads the list without locking, so the caller must already hold mutex_.
bool WriteTurns::others_wait(const void* self) const {
  return std::any_of(waiting_.begin(), waiting_.end(), [self](const void* who) { return who != self; });
}

bool WriteTurns::let_waiting_writers_in(const void* self, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return !others_wait(self); });
}

}  // namespace larkspan::index
