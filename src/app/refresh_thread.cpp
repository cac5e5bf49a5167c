#include "app/refresh_thread.hpp"

#include <exception>

#include "app/task_jobs.hpp"
#include "index/index.hpp"
#include "index/item_query.hpp"
#include "platform/allocator_tuning.hpp"
#include "space/analysis.hpp"

namespace larkspan::app {

namespace {

void send_space(const RefreshThreadJob& job, space::SpaceEvent event) {
  if (job.space_events) job.space_events(std::move(event));
}

// The automatic analysis after a run that was not cancelled.
Status analyze_added_directory(RefreshThreadJob& job, bool cancelled) {
  const AnalysisTarget& target = *job.analysis;
  const uint64_t request = target.request;
  if (cancelled || job.run.cancel->load()) {
    send_space(job, space::SpaceStatus{"自动空间分析已取消；目录关联仍保留", request});
    return {};
  }
  send_space(job, space::SpaceStatus{"正在自动分析新增目录…", request});
  Result<index::Index> index = index::open(job.run.index_path);
  if (!index) return index.error();
  Result<std::vector<records::Item>> items = index::query_items(*index, index::ItemQuery{});
  if (!items) return items.error();
  space::SpaceProgress progress = space::SpaceProgress::starting_now(job.space_events, request);
  Result<space::SpaceTree> tree = space::analyze_directory(target.directory, *items, *job.run.cancel, progress);
  if (!tree) return tree.error();
  send_space(job, space::SpaceResult{std::move(*tree), request});
  return {};
}

Status run(RefreshThreadJob& job) {
  Result<bool> cancelled = scanner::refresh_index(job.run);
  if (!cancelled) return cancelled.error();
  if (job.analysis) return analyze_added_directory(job, *cancelled);
  return {};
}

}  // namespace

void refresh_thread(RefreshThreadJob given) {
  {
    RefreshThreadJob job = std::move(given);
    Status outcome;
    try {
      outcome = run(job);
    } catch (...) {
      outcome = Error(exception_text());
    }
    if (!outcome) {
      try {
        if (job.analysis) {
          send_space(job, space::SpaceStatus{"空间分析失败：" + outcome.error().chain(), job.analysis->request});
        }
        if (job.run.events) job.run.events(scanner::StatusEvent{"扫描失败：" + outcome.error().chain()});
      } catch (...) {
        // Only an allocation can fail here; nothing may leave the thread, and the guard still ends the task.
      }
    }
    // Dropping the job releases the guard: the task ends here, whatever the outcome.
  }
  // What the run and its helper threads freed goes back to the system, or every refresh would leave
  // its peak behind in the heaps.
  platform::release_free_memory();
}

}  // namespace larkspan::app
