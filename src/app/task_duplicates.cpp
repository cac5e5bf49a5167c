/*
 * Runs the duplicate scan as a thread's body, translating each event of the scan into one of the
 * controller's and sending it on. An exception from the scan is reported as a status text.
 */
#include "app/task_jobs.hpp"
#include "duplicates/duplicate_task.hpp"

namespace larkspan::app {

void duplicate_scan_thread(DuplicateJob job) {
  try {
    EventSender events = job.events;
    duplicates::DuplicateEventSender sender = [events](duplicates::DuplicateEvent e) {
      return std::visit(
          [&](auto& ev) {
            using T = std::decay_t<decltype(ev)>;
            if constexpr (std::is_same_v<T, duplicates::Progress>) {
              return events.send(event::Progress{std::move(ev.text), ev.fraction});
            } else if constexpr (std::is_same_v<T, duplicates::Issue>) {
              return events.send(event::Issue{std::move(ev.text)});
            } else if constexpr (std::is_same_v<T, duplicates::DuplicateResult>) {
              return events.send(event::DuplicateResult{std::move(ev.rows), std::move(ev.text)});
            } else {
              // Takes whatever kind is not named above, so a new event with a `text` member would
              // end up here unnoticed.
              return events.send(event::Status{std::move(ev.text)});
            }
          },
          e);
    };
    duplicates::duplicate_scan_task(job.items, *job.cancel, sender);
  } catch (...) {
    // Building or sending the report can throw as well; an exception leaving a thread's function
    // would end the whole program, so this one is dropped.
    try {
      send_event(job.events, event::Status{"操作失败：" + exception_text()});
    } catch (...) {
    }
  }
}

}  // namespace larkspan::app
