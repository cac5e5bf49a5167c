/*
 * Runs one storage analysis on its own thread and turns an escaping exception into a SpaceStatus
 * under the same request.
 */
#include "app/task_jobs.hpp"
#include "space/analysis.hpp"

namespace larkspan::app {

void space_analysis_thread(SpaceJob job) {
  try {
    space::space_analysis_task(job.roots, job.items, *job.cancel, job.request, space_event_sink(job.events));
  } catch (...) {
    try {
      send_event(job.events, event::SpaceStatus{"空间分析失败：" + exception_text(), job.request});
    } catch (...) {
    }
  }
}

}  // namespace larkspan::app
