/*
 * Runs an index refresh on its own thread and, when the job asks for it, a storage analysis of one
 * directory afterwards. Events from the scanner and the space analysis are converted to interface
 * events on the way out. A failure, returned or thrown, ends up as one Status in the thread body,
 * which turns it into messages. The job lives until that body returns, so the messages go out
 * before the task ends.
 */
#include <variant>

#include "app/task_jobs.hpp"
#include "index/item_query.hpp"
#include "scanner/refresh_index.hpp"
#include "space/analysis.hpp"
#include "space/progress.hpp"

namespace larkspan::app {

namespace {

Event from_refresh(scanner::RefreshEvent e) {
  // The lambda names Event as its return type because the branches return different types, which
  // std::visit would not accept.
  return std::visit(
      [](auto& ev) -> Event {
        using T = std::decay_t<decltype(ev)>;
        if constexpr (std::is_same_v<T, scanner::ProgressEvent>) {
          return event::Progress{std::move(ev.text), ev.fraction};
        } else if constexpr (std::is_same_v<T, scanner::IndexChangedEvent>) {
          return event::IndexChanged{};
        } else if constexpr (std::is_same_v<T, scanner::IssueEvent>) {
          return event::Issue{std::move(ev.text)};
        } else {
          return event::Status{std::move(ev.text)};
        }
      },
      e);
}

space::SpaceEventSender space_sender(const EventSender& events) {
  return [events](space::SpaceEvent e) {
    if (auto* status = std::get_if<space::SpaceStatus>(&e)) {
      return events.send(event::SpaceStatus{std::move(status->text), status->generation});
    }
    auto& result = std::get<space::SpaceResult>(e);
    return events.send(event::SpaceResult{std::move(result.tree), result.generation});
  };
}

// The automatic analysis of the directory just added, after its refresh.
Status analyse_added_directory(RefreshJob& job, const AnalysisTarget& target, bool cancelled) {
  // The refresh result tells of a cancel during the scan; the flag is read again for one that came
  // after it.
  if (cancelled || job.cancel->load()) {
    send_event(job.events, event::SpaceStatus{"自动空间分析已取消；目录关联仍保留", target.request});
    return {};
  }
  send_event(job.events, event::SpaceStatus{"正在自动分析新增目录…", target.request});
  // The items are queried afresh here, since job.known_items was moved into the refresh.
  auto opened = index::open(job.index_path);
  if (!opened.ok()) return opened.error();
  auto items = index::query_items(opened.value(), index::ItemQuery{});
  if (!items.ok()) return items.error();
  space::SpaceProgress progress = space::SpaceProgress::starting_now(space_sender(job.events), target.request);
  auto tree = space::analyze_directory(target.directory, items.value(), *job.cancel, progress);
  if (!tree.ok()) return tree.error();
  send_event(job.events, event::SpaceResult{std::move(tree).value(), target.request});
  return {};
}

Status run_refresh(RefreshJob& job) {
  scanner::RefreshJob run;
  EventSender events = job.events;
  run.events = [events](scanner::RefreshEvent e) { return events.send(from_refresh(std::move(e))); };
  run.index_path = job.index_path;
  run.settings = job.settings;
  run.known_items = std::move(job.known_items);
  run.changed = std::move(job.changed);
  run.cancel = job.cancel;
  // A cancelled refresh counts as a success with the value true, so it reaches the analysis step
  // instead of the error return.
  auto cancelled = scanner::refresh_index(run);
  if (!cancelled.ok()) return cancelled.error();
  if (job.analysis) return analyse_added_directory(job, *job.analysis, cancelled.value());
  return {};
}

}  // namespace

void refresh_thread(RefreshJob job) {
  Status outcome;
  try {
    outcome = run_refresh(job);
  } catch (...) {
    outcome = Error(exception_text());
  }
  if (!outcome.ok()) {
    try {
      const std::string chain = outcome.error().chain();
      // With an analysis pending, its request gets a failure message too, even if the refresh
      // failed before the analysis began.
      if (job.analysis) send_event(job.events, event::SpaceStatus{"空间分析失败：" + chain, job.analysis->request});
      send_event(job.events, event::Status{"扫描失败：" + chain});
    } catch (...) {
    }
  }
  // The job goes with the thread; its guard ends the task.
}

}  // namespace larkspan::app
