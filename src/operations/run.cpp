/*
 * Runs a confirmed plan in two phases. The first changes nothing outside the journal: it checks
 * the plan and the paths of each unit again, takes all world locks once as a trial and writes the
 * opening record. The second goes through the units, where each takes its own locks, compares a
 * fresh snapshot with the planned entries and then renames, recycles or copies through a staging
 * folder. The report collects one outcome per unit tried, and its journal record is rewritten
 * after each of them.
 */
#include "operations/run.hpp"

#include <sys/stat.h>

#include <optional>

#include "operations/commit.hpp"
#include "operations/copy_unit.hpp"
#include "operations/journal.hpp"
#include "operations/path_parts.hpp"
#include "operations/plan_basics.hpp"
#include "operations/snapshot.hpp"
#include "paths/paths.hpp"
#include "platform/fileops_copy.hpp"
#include "scanner/make_item.hpp"

namespace larkspan::operations {
namespace {

namespace fs = std::filesystem;
using records::Action;
using records::ItemKind;
using records::Unit;

// The version folder is the source itself for a whole instance and the source's parent otherwise.
// With a root /g, the source /g/versions/a/a.json gives the folder /g/versions/a and the container
// /g/versions, which has to equal a root plus "versions".
Status check_version_unit(const OperationContext& context, const Unit& unit) {
  std::optional<fs::path> folder = unit.whole_instance ? std::optional<fs::path>(unit.source) : parent_of(unit.source);
  if (!folder) return Error("核心文件缺少版本目录");
  std::optional<fs::path> container = parent_of(*folder);
  bool registered = false;
  for (const ContextPath& root : context.roots) {
    if (!container) break;
    const std::string key = paths::compare_key(*container);
    // A match with either spelling of the root is enough, as the stored path and the canonical one
    // can differ when a link is involved.
    registered = registered || key == paths::compare_key(root.stored / "versions") ||
                 key == paths::compare_key(root.canonical / "versions");
  }
  if (!registered) return Error("版本来源已移除，请重新预览");
  // A whole instance takes its game folder along, so the unit's game folder must be the version
  // folder itself and must still be listed in the context.
  if (unit.whole_instance) {
    const std::string key = paths::compare_key(*folder);
    bool listed = false;
    for (const ContextPath& g : context.game_dirs) {
      listed = listed || key == paths::compare_key(g.stored) || key == paths::compare_key(g.canonical);
    }
    if (!unit.game_dir || paths::compare_key(*unit.game_dir) != key || !listed) {
      return Error("独立实例关联已变化，请重新预览");
    }
  }
  return {};
}

Status check_unit(const OperationContext& context, Action action, const Unit& unit) {
  // A restore source is only held to the rule against links; the protection and location checks
  // below apply to the other actions.
  if (action == Action::Restore) {
    if (Result<fs::path> guarded = paths::guard_no_links(unit.source); !guarded) return guarded.error();
  } else {
    Result<fs::path> checked = check_not_protected(context, unit.source, unit.kind == ItemKind::Version);
    if (!checked) return checked.error();
    if (unit.kind == ItemKind::Version) {
      if (Status ok = check_version_unit(context, unit); !ok) return ok;
    } else {
      // A bare item with just the kind, path and game folder is enough to put the unit through the
      // same location check as a scanned item.
      records::Item item = scanner::make_item(unit.kind, unit.source, {}, {});
      item.game_dir = unit.game_dir;
      if (Result<fs::path> located = check_item_location(context, item); !located) return located.error();
    }
  }
  // The parent is resolved, not the destination. Units without a destination skip this block.
  if (unit.destination) {
    std::optional<fs::path> parent = parent_of(*unit.destination);
    if (!parent) return Error("目标没有父目录");
    Result<fs::path> resolved = paths::guard_no_links(*parent);
    if (!resolved) return resolved.error();
    // A rename is not put through the target folder check, but the link guard and the test below
    // still hold for it.
    if (action != Action::Rename) {
      Result<fs::path> target = check_target_parent(context, unit.kind, *resolved, action == Action::Backup);
      if (!target) return target.error();
    }
    // Copying /a/w to /a/w/b/w would make the copy part of its own source; the parent /a/w/b lies
    // inside /a/w, so it is refused here.
    if (is_same_or_inside(*resolved, unit.source)) return Error("目标不能在源路径内部");
  }
  return {};
}

// Takes the touched list by value: callers move theirs in and must return at once.
RunFailed failed(std::vector<fs::path> touched, const Error& error) {
  return RunFailed{std::move(touched), "文件操作失败：" + error.chain() + "；请查看操作记录和真实路径"};
}

// What a unit that succeeded did: its notes, and where its item (a recycled one, or the original of a
// move) went when it is in the Recycle Bin now.
struct UnitDone {
  Notes notes;
  std::optional<fs::path> in_trash;
};

// The run failed writing the journal after a unit put its item in the Recycle Bin: the history will
// not say so, the result must.
RunFailed failed_after(std::vector<fs::path> touched, const Error& error, const Unit& unit, const UnitDone& done) {
  RunFailed result = failed(std::move(touched), error);
  if (done.in_trash) {
    result.message += "\n操作记录未能写入；" + paths::display_text(unit.source) + " 已在回收站中：" +
                      paths::display_text(*done.in_trash);
  }
  return result;
}

// Uses lstat so that a symbolic link counts as present even when its target is gone.
bool exists_no_follow(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Carries out one copy-type unit around its staging folder. A staging folder that cannot be removed
// fails the unit when the step failed, and is a note of a step that committed its result.
Result<UnitDone> run_copy_unit(const OperationContext& context, records::Report& report, std::size_t position,
                               const std::atomic<bool>& cancel, uint64_t& done, ProgressReporter& progress,
                               WorldLocks& locks, const RunServices& services) {
  const Unit& unit = report.plan.units[position];
  if (!unit.destination) return Error("缺少目标");
  std::optional<fs::path> parent = parent_of(*unit.destination);
  if (!parent) return Error("目标缺少父目录");
  Result<fs::path> staging_parent = paths::guard_no_links(*parent);
  if (!staging_parent) return staging_parent.error();
  // Staging lies in the destination's own parent folder, so the payload is written on the file
  // system where the result belongs.
  const fs::path temp = *staging_parent / staging_name(report.plan.id, position);
  if (Status ok = platform::make_new_directory(temp); !ok) return ok.error();

  // The step works on its own copy of the unit: the record it updates may grow meanwhile.
  const std::vector<records::Entry> entries = unit.entries;
  // The step mostly holds pointers to locals here and to objects of the caller, so it must not
  // outlive this call.
  CopyUnitStep step;
  step.kind = unit.kind;
  step.source = unit.source;
  step.entries = &entries;
  step.payload = temp / "payload";
  step.cancel = &cancel;
  step.done = &done;
  step.progress = &progress;
  step.report = &report;
  step.temp_dir = temp;
  step.destination = *unit.destination;
  step.context = &context;
  step.locks = &locks;
  step.services = &services;
  std::optional<fs::path> recycled_to;
  step.recycled_to = &recycled_to;
  Result<Notes> result = copy_unit(step);
  // Runs after success and failure alike. The folder may be gone by now, so its presence is tested
  // before removal.
  if (exists_no_follow(temp)) {
    if (Status removed = remove_temp_dir(temp); !removed) {
      Error retained("临时副本保留在 " + paths::display_text(temp) + "；原件和已提交目标请按操作记录检查",
                     removed.error());
      // A failed step keeps its own reason first; the retained folder follows as a note.
      if (!result) return Error(result.error().chain() + "\n" + retained.chain());
      result->push_back(std::move(retained));
    }
  }
  if (!result) return result.error();
  return UnitDone{std::move(*result), std::move(recycled_to)};
}

// The message of a unit that succeeded: "{action}完成", then each note on a line of its own.
std::string done_message(Action action, const Notes& notes) {
  std::string message = std::string(action_word(action)) + "完成";
  for (const Error& note : notes) message += "\n" + note.chain();
  return message;
}

}  // namespace

// The position keeps units of one plan apart when they share a target folder: plan "p7" gives
// ".larkspan-p7-0.partial" and ".larkspan-p7-1.partial".
std::string staging_name(const std::string& plan_id, std::size_t position) {
  return ".larkspan-" + plan_id + "-" + std::to_string(position) + ".partial";
}

// A unit that fails or is cancelled still ends in RunFinished, with its outcome in the report and
// finished left false. RunFailed is for a failed check, trial lock or journal write.
RunResult run_plan(const OperationContext& context, const records::Plan& plan, const std::atomic<bool>& cancel,
                   const EventSender& events, const RunServices& services) {
  std::vector<fs::path> touched;
  for (const Unit& unit : plan.units) {
    touched.push_back(unit.source);
    if (unit.destination) touched.push_back(*unit.destination);
  }
  if (Status ok = validate_plan(plan); !ok) return failed(std::move(touched), ok.error());
  // All units are checked before the first one runs, so a bad third unit stops the run while the
  // first two are still untouched.
  for (const Unit& unit : plan.units) {
    if (Status ok = check_unit(context, plan.action, unit); !ok) return failed(std::move(touched), ok.error());
  }
  {
    // The trial locks end with this block, because each unit takes its own later. A world in use
    // is thus reported before the journal or any file is written.
    Result<WorldLocks> test = services.lock_worlds(plan.units);
    if (!test) return failed(std::move(touched), test.error());
  }
  records::Report report{plan, {}, false};
  // The record must exist before the first change, so that an interrupted run leaves a trace with
  // finished still false.
  if (Status ok = write_report(context, report); !ok) return failed(std::move(touched), ok.error());

  uint64_t total = 0;
  for (const Unit& unit : plan.units) {
    for (const records::Entry& entry : unit.entries) total += entry.size;
  }
  // Folders and empty files add nothing, so the sum can be 0; the progress total is kept at 1 or
  // more.
  if (total == 0) total = 1;
  uint64_t done = 0;
  ProgressReporter progress(events, total);

  for (std::size_t i = 0; i < plan.units.size(); ++i) {
    const Unit& unit = plan.units[i];
    Result<UnitDone> result = UnitDone{};
    if (cancel.load()) {
      // The unit that was about to start gets a failed outcome, which shows in the journal where
      // the run stopped.
      result = Error(std::string(kCancelledText));
    } else {
      Result<WorldLocks> locks = services.lock_worlds(std::vector<Unit>{unit});
      if (!locks) {
        result = locks.error();
      } else {
        // Inside the lambda a return ends only this unit's step, so every result reaches the
        // outcome and journal code below.
        result = [&]() -> Result<UnitDone> {
          // Taken while the locks are held. The comparison includes times and hashes, so a file
          // rewritten with the same size since the preview also stops the unit.
          Result<std::vector<records::Entry>> now = snapshot_tree(unit.source, cancel, snapshot_options_for(unit.kind));
          if (!now) return now.error();
          if (now->size() != unit.entries.size() || !entries_equal(*now, unit.entries)) {
            return Error("确认后源文件发生变化，请重新预览：" + paths::display_text(unit.source));
          }
          switch (plan.action) {
            case Action::Rename:
              if (!unit.destination) return Error("缺少重命名目标");
              // Here a folder with open files can be renamed, so the locks stay held through the rename.
              if (Status ok = commit_rename(unit.source, *unit.destination); !ok) return ok.error();
              return UnitDone{};
            case Action::Recycle: {
              Result<Recycled> recycled = services.move_to_recycle_bin(unit.source, cancel);
              if (!recycled) return recycled.error();
              return UnitDone{std::move(recycled->notes), std::move(recycled->trash_path)};
            }
            case Action::Copy:
            case Action::Move:
            case Action::Backup:
            case Action::Restore: return run_copy_unit(context, report, i, cancel, done, progress, *locks, services);
          }
          return UnitDone{};
        }();
        locks->clear();
      }
    }
    const bool success = result.ok();
    // A recycled item has no destination in its outcome, even if the unit carries one.
    report.outcomes.push_back(
        records::Outcome{unit.source, plan.action == Action::Recycle ? std::nullopt : unit.destination, success,
                         success ? done_message(plan.action, result->notes) : result.error().chain()});
    if (Status ok = write_report(context, report); !ok) {
      return success ? failed_after(std::move(touched), ok.error(), unit, *result)
                     : failed(std::move(touched), ok.error());
    }
    // A unit that succeeded despite a cancellation keeps its success. Cancelled during the second
    // of three units, the run ends with two outcomes and counts as unfinished; cancelled during
    // the last, it still counts as finished.
    if (!success || cancel.load()) break;
  }

  // Finished needs an outcome for each unit and success in all of them; the count alone would also
  // accept a failed last unit.
  report.finished = report.outcomes.size() == plan.units.size();
  for (const records::Outcome& outcome : report.outcomes) report.finished = report.finished && outcome.success;
  if (Status ok = write_report(context, report); !ok) return failed(std::move(touched), ok.error());
  return RunFinished{std::move(report)};
}

}  // namespace larkspan::operations
