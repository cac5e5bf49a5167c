#include "app/task_guard.hpp"

namespace larkspan::app {

void TaskGuard::release() noexcept {
  if (!state_) return;
  State state = std::move(*state_);
  state_.reset();
  state.running->exchange(false);
  try {
    send_event(state.events, event::TaskRunning{false});
    send_event(state.events, event::IndexChanged{});
  } catch (...) {
    // Only an allocation can throw here; the flag is released already, which is what matters.
  }
}

}  // namespace larkspan::app
