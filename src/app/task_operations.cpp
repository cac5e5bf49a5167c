/*
 * Runs the two thread bodies that deal with file operations: one builds a preview of a plan, the
 * other carries a plan out. Both report through the same adapter, which turns the operations
 * layer's events into interface events and marks whether they came from a preview. A preview keeps
 * its guard in the job, so its task ends when the thread function returns. A run moves its guard
 * into the closing command, so the controller receives the outcome and the right to end the task
 * together.
 */
#include "app/task_jobs.hpp"
#include "operations/run.hpp"
#include "operations/services.hpp"

namespace larkspan::app {

namespace {

// The preview's texts belong to the operation dialog; a run's are the results of the user's action.
operations::EventSender operation_sender(const EventSender& events, bool of_preview) {
  // The sender is captured by value, so the returned function does not depend on the caller's
  // reference staying alive.
  return [events, of_preview](operations::OperationEvent e) {
    std::visit(
        [&](auto& ev) {
          using T = std::decay_t<decltype(ev)>;
          if constexpr (std::is_same_v<T, operations::StatusEvent>) {
            send_event(events, event::Status{std::move(ev.text),
                                             of_preview ? event::StatusKind::Preview : event::StatusKind::Result});
          } else if constexpr (std::is_same_v<T, operations::ProgressEvent>) {
            send_event(events, event::Progress{std::move(ev.text), ev.fraction});
          } else if constexpr (std::is_same_v<T, operations::PreviewReadyEvent>) {
            send_event(events, event::PreviewReady{std::move(ev.fingerprint),
                                                   std::make_unique<records::Plan>(std::move(ev.plan))});
          } else {
            send_event(events, event::OperationMessage{std::move(ev.text), of_preview});
          }
        },
        e);
  };
}

}  // namespace

void operation_preview_thread(PreviewJob job) {
  try {
    operations::PreviewJob preview;
    preview.context = std::move(job.context);
    preview.restore_source = std::move(job.restore_source);
    preview.target_parent = std::move(job.target);
    preview.new_name = std::move(job.new_name);
    preview.fingerprint = std::move(job.fingerprint);
    preview.items = std::move(job.items);
    // Zero selects Stop; every other value selects AddNumber, so 1 and 7 act alike.
    preview.conflict_policy = job.conflict == 0 ? operations::ConflictPolicy::Stop
                                                : operations::ConflictPolicy::AddNumber;
    preview.version_scope = job.scope;
    preview.action = job.action;
    operations::run_preview(preview, *job.cancel, operation_sender(job.events, true));
  } catch (...) {
    try {
      // The text is built inside its own try because joining strings can itself throw, and nothing
      // may leave a thread body.
      send_event(job.events, event::OperationMessage{"预览失败：" + exception_text(), true});
    } catch (...) {
    }
  }
}

void file_operation_thread(OperationJob job) {
  try {
    const operations::RunServices services = operations::default_run_services();
    // The plan is passed without being moved, because the handler below still reads its units.
    operations::RunResult result = operations::run_plan(job.context, job.plan, *job.cancel,
                                                        operation_sender(job.events, false), services);
    // A failed send drops the command and the guard with it, which ends the task.
    if (auto* finished = std::get_if<operations::RunFinished>(&result)) {
      (void)job.commands.send(command::OperationFinished{std::move(finished->report), std::move(job.guard)});
    } else {
      auto& failed = std::get<operations::RunFailed>(result);
      (void)job.commands.send(
          command::OperationFailed{std::move(failed.touched), std::move(failed.message), std::move(job.guard)});
    }
  } catch (...) {
    try {
      // An exception does not tell how far the run came, so every source and every destination in
      // the plan is reported as touched.
      std::vector<std::filesystem::path> touched;
      for (const records::Unit& unit : job.plan.units) {
        touched.push_back(unit.source);
        if (unit.destination) touched.push_back(*unit.destination);
      }
      (void)job.commands.send(command::OperationFailed{std::move(touched),
                                                       "文件操作失败：" + exception_text() + "；请查看操作记录和真实路径",
                                                       std::move(job.guard)});
    } catch (...) {
    }
  }
}

}  // namespace larkspan::app
