// The commands that start a background task, and the two results of a file operation.
#include <pthread.h>

#include <string>
#include <system_error>
#include <thread>

#include "app/controller_handlers.hpp"
#include "app/task_jobs.hpp"
#include "index/annotations.hpp"
#include "index/item_query.hpp"
#include "index/known_items.hpp"
#include "operations/context.hpp"
#include "operations/history.hpp"
#include "paths/paths.hpp"
#include "platform/os_error.hpp"

namespace larkspan::app {

namespace {

// Starts `body(job)` on a detached thread named `name`. When the thread cannot be made, the job (and
// its guard, which ends the task) is gone before the system's error is returned.
template <class Job>
Status start_thread(const char* name, void (*body)(Job), Job job) {
  // std::thread reports a failed creation by throwing. By then the job has already moved into the
  // lambda, so unwinding destroys it together with its guard before the catch block runs.
  try {
    std::thread thread([name, body, job = std::move(job)]() mutable {
      // Linux takes a thread name of at most 15 bytes plus the terminating zero and rejects a
      // longer one. Copying up to 15 bytes into a zeroed array of 16 keeps the terminator:
      // "operation-preview" becomes "operation-previ".
      char short_name[16] = {};
      std::string(name).copy(short_name, 15);
      pthread_setname_np(pthread_self(), short_name);
      // The lambda is mutable so that the job can be moved out of it here; the body then owns the
      // job and the guard inside it.
      body(std::move(job));
    });
    // A std::thread destroyed while still joinable terminates the program, so it is detached
    // before it leaves scope.
    thread.detach();
    return {};
  } catch (const std::system_error& e) {
    return platform::os_error(e.code().value());
  }
}

TaskGuard make_guard(const Controller& c) { return TaskGuard(c.events, c.running); }

// Without `changed` the run is a full one; with it, incremental. An ok status does not prove that
// a refresh started: a cancelled analysis and a task already running both return it too.
Status start_refresh(Controller& c, std::optional<AnalysisTarget> analysis,
                     std::optional<std::vector<std::filesystem::path>> changed) {
  // This must look at the cancel flag before it is cleared below. Only a refresh that leads to an
  // analysis honours an earlier cancel; a plain one clears the flag and runs.
  if (analysis && c.cancel->load()) {
    c.send(event::SpaceStatus{"自动空间分析已取消；目录关联仍保留", analysis->request});
    c.send(event::TaskRunning{false});
    return {};
  }
  // An incremental run needs only where each indexed item is, not the whole records.
  std::vector<index::KnownItem> known;
  // Read before the running flag is claimed, so a failed read can return without having a task to
  // end.
  if (changed) {
    auto all = index::read_known_items(c.index);
    if (!all.ok()) return all.error();
    known = std::move(all).value();
  }
  // The exchange tests and claims the flag in one step: an old value of true means another task
  // holds it, and storing true again changes nothing.
  if (c.running->exchange(true)) return {};  // a task runs: the refresh is dropped
  c.cancel->exchange(false);
  c.send(event::TaskRunning{true});
  c.send(event::DuplicateResult{{}, "索引正在刷新；完成后可重新检测重复候选"});
  c.send(event::Status{"正在发现目录…", event::StatusKind::Background});
  RefreshThreadJob job;
  job.run.events = refresh_event_sink(c.events);
  job.run.index_path = c.index_path;
  job.run.turns = c.turns;
  job.run.size_trust = c.size_trust;
  job.run.settings = c.settings;
  job.run.known_items = std::move(known);
  job.run.changed = std::move(changed);
  job.run.cancel = c.cancel;
  job.analysis = std::move(analysis);
  job.space_events = space_event_sink(c.events);
  // Between claiming the flag and this line nothing returns early, as no guard exists yet to end
  // the task. From here the job carries it, on the new thread or through a failed start.
  job.guard = std::make_shared<TaskGuard>(make_guard(c));
  Status started = start_thread("scan", &refresh_thread, std::move(job));
  if (!started.ok()) return started.error().context("无法创建扫描线程");
  return {};
}

// The switch has no default, so compilers can warn when an action is added without a text; a value
// outside the enumeration gives an empty one.
const char* action_text(records::Action action) {
  switch (action) {
    case records::Action::Rename: return "重命名";
    case records::Action::Copy: return "复制";
    case records::Action::Move: return "移动";
    case records::Action::Backup: return "备份";
    case records::Action::Recycle: return "移入回收站";
    case records::Action::Restore: return "恢复备份";
  }
  return "";
}

// The separator goes only between lines: "a" and "b" with "；" give "a；b", one line stays as it is,
// and an empty list gives an empty text.
std::string join(const std::vector<std::string>& lines, std::string_view separator) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += separator;
    text += lines[i];
  }
  return text;
}

// Moves or drops the bindings of an item that a rename or move gave a new path.
void follow_item(records::Settings& settings, const records::Unit& unit, const std::filesystem::path& destination,
                 records::Action action) {
  const std::string old_id = unit.item_id;
  // An item's id is its kind's text, a colon and the comparison key of its path, so a new path
  // means a new id and whatever refers to the old one must be changed.
  const std::string new_id = std::string(records::item_kind_index_text(unit.kind)) + ":" +
                             paths::compare_key(destination);
  // The caller passes only renames and moves. A move ends here with the bindings dropped; what
  // follows carries them over for a rename.
  if (action == records::Action::Move) {
    std::erase_if(settings.mappings, [&](const records::LaunchMapping& m) { return m.subject_id == old_id; });
    settings.instance_defaults.erase(old_id);
    return;
  }
  for (records::LaunchMapping& mapping : settings.mappings) {
    if (mapping.subject_id == old_id) mapping.subject_id = new_id;
  }
  if (auto found = settings.instance_defaults.find(old_id); found != settings.instance_defaults.end()) {
    // The launcher is taken out before the erase destroys its entry, and the erase comes before
    // the insert, so that the value survives even when both ids are equal.
    std::string launcher = std::move(found->second);
    settings.instance_defaults.erase(found);
    settings.instance_defaults[new_id] = std::move(launcher);
  }
}

}  // namespace

Status handle(Controller& c, command::Refresh&) { return start_refresh(c, std::nullopt, std::nullopt); }

// An empty path list still asks for an incremental run, because start_refresh tests whether a list
// is present and not how long it is.
Status handle(Controller& c, command::RefreshChanged& cmd) {
  return start_refresh(c, std::nullopt, std::move(cmd.paths));
}

Status handle(Controller& c, command::RefreshAndAnalyze& cmd) {
  return start_refresh(c, AnalysisTarget{cmd.directory, cmd.request}, std::nullopt);
}

Status handle(Controller& c, command::AnalyzeSpace& cmd) {
  if (c.running->exchange(true)) {
    c.send(event::SpaceStatus{"当前任务尚未结束，请完成或取消后重新分析", cmd.request});
    return Error("请等待或取消当前任务");
  }
  c.cancel->exchange(false);
  // Made right after the flag is claimed, so that a failed query below ends the task on its way
  // out.
  TaskGuard guard = make_guard(c);
  auto items = query_all(c);
  if (!items.ok()) return items.error();
  c.send(event::TaskRunning{true});
  SpaceJob job{std::move(guard), c.events, std::move(cmd.roots), std::move(items).value(), c.cancel, cmd.request};
  return start_thread("space-analysis", &space_analysis_thread, std::move(job));
}

// Unlike the space analysis, this queries the items before claiming the flag, so a failed query
// leaves no task behind.
Status handle(Controller& c, command::FindDuplicates&) {
  auto items = query_all(c);
  if (!items.ok()) return items.error();
  if (c.running->exchange(true)) return Error("请等待或取消当前扫描任务");
  c.cancel->exchange(false);
  c.send(event::TaskRunning{true});
  DuplicateJob job{make_guard(c), c.events, std::move(items).value(), c.cancel};
  Status started = start_thread("duplicates", &duplicate_scan_thread, std::move(job));
  if (!started.ok()) return started.error().context("无法创建重复检测线程");
  return {};
}

Status handle(Controller& c, command::PreviewOperation& cmd) {
  if (c.running->exchange(true)) return Error("请等待或取消当前任务");
  c.cancel->exchange(false);
  c.send(event::TaskRunning{true});
  // Every early return below relies on this guard to end the task, whether an item cannot be read,
  // is gone or the context fails.
  TaskGuard guard = make_guard(c);
  OperationRequest& request = cmd.request;
  std::vector<records::Item> items;
  for (const std::string& id : request.item_ids) {
    auto item = index::get_item(c.index, id);
    if (!item.ok()) return item.error();
    // One id that the index no longer holds refuses the whole preview rather than shortening the
    // selection.
    if (!item.value()) return Error("所选条目已失效，请刷新");
    items.push_back(std::move(*item.value()));
  }
  auto context = operation_context(c);
  if (!context.ok()) return context.error();
  // Moving the guard into the job lets the task outlast this handler, which returns as soon as the
  // thread has started.
  PreviewJob job{std::move(guard),
                 c.events,
                 std::move(context).value(),
                 std::move(items),
                 request.action,
                 request.conflict,
                 request.scope,
                 std::move(request.target),
                 std::move(request.new_name),
                 std::move(request.restore_source),
                 std::move(request.fingerprint),
                 c.cancel};
  Status started = start_thread("operation-preview", &operation_preview_thread, std::move(job));
  if (!started.ok()) return started.error().context("无法创建操作预览线程");
  return {};
}

Status handle(Controller& c, command::ExecuteOperation& cmd) {
  if (c.running->exchange(true)) return Error("索引正在变化，请重新预览后再执行");
  c.cancel->exchange(false);
  c.send(event::TaskRunning{true});
  TaskGuard guard = make_guard(c);
  auto context = operation_context(c);
  if (!context.ok()) return context.error();
  // The job also gets the command sender, since the results of an operation come back to the
  // controller as commands: the two handlers below.
  OperationJob job{c.events, c.commands, std::move(guard), std::move(context).value(), std::move(cmd.plan), c.cancel};
  Status started = start_thread("file-operation", &file_operation_thread, std::move(job));
  if (!started.ok()) return started.error().context("无法创建文件操作线程");
  return {};
}

Status handle(Controller& c, command::OperationFinished& cmd) {
  const records::Report& report = cmd.report;
  const records::Action action = report.plan.action;
  std::vector<std::filesystem::path> affected;
  std::vector<std::string> lines;
  // Bindings are edited in a copy and handed to commit_settings once, after all outcomes, not
  // stored item by item.
  records::Settings next = c.settings;
  for (const records::Outcome& outcome : report.outcomes) {
    // Both ends of each outcome are queued for refresh, failed ones included.
    affected.push_back(outcome.source);
    if (outcome.destination) affected.push_back(*outcome.destination);
    lines.push_back(paths::display_text(outcome.source) + "：" + outcome.message);
    // Only a successful rename or move takes an item to a new path; a copy or backup leaves the
    // original under its old id.
    if (!outcome.success || !outcome.destination ||
        (action != records::Action::Rename && action != records::Action::Move)) {
      continue;
    }
    if (Status carried = index::carry_annotations(c.index, outcome.source, *outcome.destination); !carried.ok()) {
      lines.push_back("文件已完成，但注释同步失败：" + carried.error().chain());
    }
    // An outcome has no item id or kind here, so its unit is found by the source path; the first
    // match is enough.
    for (const records::Unit& unit : report.plan.units) {
      if (unit.source == outcome.source) {
        follow_item(next, unit, *outcome.destination, action);
        break;
      }
    }
  }
  // The units are committed whatever happens to the settings: their results are reported and their
  // paths refreshed even when the bindings cannot be stored; that failure is one more line of the
  // report, not a failure of the operation.
  Status saved = commit_settings(c, std::move(next));
  if (!saved.ok()) lines.push_back("文件已完成，但启动关联未能保存：" + saved.error().chain());
  c.pending_paths.insert(c.pending_paths.end(), affected.begin(), affected.end());

  auto context = operation_context(c);
  Result<std::string> history = context.ok() ? history_text(c, context.value()) : context.error();
  if (!history.ok()) {
    // Nothing is added to the lines after the save failure, so the last one is that failure. It is
    // sent here because the returned error speaks only of the history.
    if (!saved.ok()) c.send(event::Status{lines.back()});
    cmd.guard.release();
    return history.error();
  }
  c.send(event::HistoryText{std::move(history).value()});
  c.send(event::SettingsChanged{c.settings});
  if (report.finished) {
    c.send(event::OperationReset{});
  } else {
    c.send(event::OperationMessage{join(lines, "\n\n")});
  }
  size_t succeeded = 0;
  for (const records::Outcome& outcome : report.outcomes) succeeded += outcome.success ? 1 : 0;
  // The total counts planned units, not outcomes: five units of which three were tried and two
  // succeeded show "2 / 5".
  c.send(event::Status{std::string(action_text(action)) + "：" + std::to_string(succeeded) + " / " +
                       std::to_string(report.plan.units.size()) + " 项完成；" + join(lines, "；")});
  for (const std::string& line : lines) c.send(event::Issue{line});
  cmd.guard.release();
  return {};
}

Status handle(Controller& c, command::OperationFailed& cmd) {
  // The paths are queued although the operation failed, so that the index can catch up with
  // whatever was already changed on disk.
  c.pending_paths.insert(c.pending_paths.end(), cmd.affected.begin(), cmd.affected.end());
  c.send(event::OperationMessage{cmd.message});
  cmd.guard.release();
  return {};
}

}  // namespace larkspan::app
