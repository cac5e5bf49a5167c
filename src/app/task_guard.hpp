#pragma once
// The proof that a background task runs. Exactly one exists per started task; whoever drops it ends
// the task: the task-running flag is released and the interface hears TaskRunning (false) and
// IndexChanged.

#include <atomic>
#include <memory>
#include <optional>

#include "app/events.hpp"

namespace larkspan::app {

using SharedFlag = std::shared_ptr<std::atomic<bool>>;

class TaskGuard {
 public:
  TaskGuard(EventSender events, SharedFlag running) : state_(State{std::move(events), std::move(running)}) {}
  TaskGuard(TaskGuard&& other) noexcept : state_(std::move(other.state_)) { other.state_.reset(); }
  TaskGuard& operator=(TaskGuard&& other) noexcept {
    if (this != &other) {
      release();
      state_ = std::move(other.state_);
      other.state_.reset();
    }
    return *this;
  }
  TaskGuard(const TaskGuard&) = delete;
  TaskGuard& operator=(const TaskGuard&) = delete;
  ~TaskGuard() { release(); }

  // Ends the task now (the destructor then does nothing).
  void release() noexcept;

 private:
  struct State {
    EventSender events;
    SharedFlag running;
  };
  std::optional<State> state_;
};

}  // namespace larkspan::app
