/*
 * Translates scanner and space analysis events into the controller's events, and turns the
 * exception being handled into text. Both sinks hold their own copy of the sender, so they outlive
 * the argument, and they pass on what `send` returns.
 */
#include <exception>

#include "app/task_jobs.hpp"

namespace larkspan::app {

// Call it only while an exception is being handled: the bare `throw` rethrows that one, and
// without one it ends the program.
std::string exception_text() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return std::string(kUnknownException);
  }
}

scanner::RefreshEventSink refresh_event_sink(const EventSender& events) {
  return [events](scanner::RefreshEvent e) {
    return std::visit(
        [&](auto& ev) {
          using T = std::decay_t<decltype(ev)>;
          if constexpr (std::is_same_v<T, scanner::ProgressEvent>) {
            return events.send(event::Progress{std::move(ev.text), ev.fraction});
          } else if constexpr (std::is_same_v<T, scanner::IndexChangedEvent>) {
            return events.send(event::IndexChanged{});
          } else if constexpr (std::is_same_v<T, scanner::IssueEvent>) {
            return events.send(event::Issue{std::move(ev.text)});
          } else {
            return events.send(event::Status{std::move(ev.text), event::StatusKind::Background});
          }
        },
        e);
  };
}

space::SpaceEventSender space_event_sink(const EventSender& events) {
  return [events](space::SpaceEvent e) {
    if (auto* status = std::get_if<space::SpaceStatus>(&e)) {
      return events.send(event::SpaceStatus{std::move(status->text), status->generation});
    }
    // With a third kind of event this `get` would throw, so a new one needs its own branch above.
    auto& result = std::get<space::SpaceResult>(e);
    return events.send(event::SpaceResult{std::move(result.tree), result.generation});
  };
}

}  // namespace larkspan::app
