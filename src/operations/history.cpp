/*
 * Builds the history text by listing the journal folder, taking the names with the extension json
 * from newest to oldest, and turning each record into a block of lines. A record that cannot be
 * read becomes one line of its own instead of ending the run, while a failure on the folder itself
 * is returned as an error. For units with a destination it also looks on disk for a staging folder
 * left beside the target.
 */
#include "operations/history.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "operations/journal.hpp"
#include "operations/path_parts.hpp"
#include "operations/plan_basics.hpp"
#include "operations/run.hpp"
#include "paths/files.hpp"
#include "paths/paths.hpp"
#include "paths/shown_name.hpp"
#include "records/operation.hpp"

namespace larkspan::operations {
namespace {

namespace fs = std::filesystem;

// A path of the record as the history shows it: nothing in its name can reorder or break the lines.
std::string shown_path(const fs::path& path) { return paths::shown_name(paths::display_text(path)); }

// lstat does not follow links, so a dangling link still counts as existing; a path that cannot be
// examined counts as absent.
bool exists_no_follow(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::string record_block(const records::Report& report) {
  const records::Plan& plan = report.plan;
  std::string text = "\n" + plan.id + " · " + std::string(action_word(plan.action)) + " · " +
                     (report.finished ? "已完成" : "未全部完成，请检查源、目标及临时副本") + "\n";
  for (std::size_t i = 0; i < plan.units.size(); ++i) {
    const records::Unit& unit = plan.units[i];
    text += "计划源：" + shown_path(unit.source) + "\n计划目标：" +
            (unit.destination ? shown_path(*unit.destination) : std::string("Windows 回收站")) + "\n";
    if (!unit.destination) continue;
    std::optional<fs::path> parent = parent_of(*unit.destination);
    // The id becomes part of a path below, so an id read from a record must be one plain name or
    // the probe could leave the target's parent.
    if (!parent || !is_plain_id(plan.id)) continue;
    // The staging name is made from the plan id and the unit's index, so i has to be the unit's
    // position in the plan.
    const fs::path staging = *parent / staging_name(plan.id, i);
    if (exists_no_follow(staging)) {
      text += "未清理临时副本：" + shown_path(staging) + "（请先核对原件和目标，再处理此目录）\n";
    }
  }
  for (const records::Outcome& outcome : report.outcomes) {
    text += shown_path(outcome.source) + " → " +
            (outcome.destination ? shown_path(*outcome.destination) : std::string("回收站")) + "\n" +
            paths::shown_name(outcome.message) + "\n";
  }
  return text;
}

}  // namespace

Result<std::string> history_text(const OperationContext& context) {
  struct stat st {};
  if (::stat(context.journal_dir.c_str(), &st) != 0) return std::string(kEmptyHistoryText);
  Result<fs::path> folder = paths::guard_no_links(context.journal_dir);
  if (!folder) return folder.error();
  Result<platform::DirHandle> dir = paths::open_dir_checked(*folder);
  if (!dir) return dir.error();
  Result<std::vector<platform::DirEntry>> listed = dir->list();
  if (!listed) return listed.error();
  std::vector<std::string> names;
  for (const platform::DirEntry& entry : *listed) {
    if (extension_of(entry.name) == std::optional<std::string>("json")) names.push_back(entry.name);
  }
  // Ids begin with their time in milliseconds, so descending text order puts
  // 1700000002000-42-0.json before 1700000001000-42-5.json. The sort has to come before the cut to
  // 30, or newer records could be lost.
  std::sort(names.begin(), names.end(), std::greater<>());
  if (names.size() > 30) names.resize(30);
  std::string text;
  for (const std::string& name : names) {
    const fs::path path = *folder / name;
    Result<std::string> bytes = files::read_capped(path, records::kRecordFileCap);
    Result<records::Report> report = bytes ? records::read_report(*bytes) : Result<records::Report>(bytes.error());
    if (!report) {
      text += "\n记录不可读取 " + paths::display_text(path) + "：" + report.error().message() + "\n";
      continue;
    }
    text += record_block(*report);
  }
  return text;
}

}  // namespace larkspan::operations
