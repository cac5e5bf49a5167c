#include "app/task_jobs.hpp"
#include "space/analysis.hpp"

namespace larkspan::app {

void space_analysis_thread(SpaceJob job) {
  try {
    EventSender events = job.events;
    space::SpaceEventSender sender = [events](space::SpaceEvent e) {
      if (auto* status = std::get_if<space::SpaceStatus>(&e)) {
        return events.send(event::SpaceStatus{std::move(status->text), status->generation});
      }
      auto& result = std::get<space::SpaceResult>(e);
      return events.send(event::SpaceResult{std::move(result.tree), result.generation});
    };
    space::space_analysis_task(job.roots, job.items, *job.cancel, job.request, sender);
  } catch (...) {
    try {
      send_event(job.events, event::SpaceStatus{"空间分析失败：" + exception_text(), job.request});
    } catch (...) {
    }
  }
}

}  // namespace larkspan::app
