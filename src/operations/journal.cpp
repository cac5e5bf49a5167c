/*
 * Writes each report to a fresh draft in the journal folder and renames it over the record, so a
 * reader finds either the old record or the new one. A run cut short before the rename leaves its
 * draft behind, and the tidy step finds it again by the name pattern. Both work on the guarded
 * folder path, and the tidy step gives up silently where the write returns an error.
 */
#include "operations/journal.hpp"

#include <system_error>

#include "operations/json_file.hpp"
#include "operations/plan_basics.hpp"
#include "paths/paths.hpp"
#include "platform/fileops_commit.hpp"
#include "platform/fileops_copy.hpp"
#include "platform/os_error.hpp"
#include "platform/private_dir.hpp"

namespace larkspan::operations {

namespace fs = std::filesystem;

// Without a slash, a NUL or a dot name, the id cannot climb out of the folder or be cut short as a
// C string.
bool is_plain_id(std::string_view id) {
  return !id.empty() && id != "." && id != ".." && id.find('/') == std::string_view::npos &&
         id.find('\0') == std::string_view::npos;
}

Status replace_file(const fs::path& source, const fs::path& target) { return platform::replace_file(source, target); }

Status write_report(const OperationContext& context, const records::Report& report) {
  // The id names files; one that is not a single plain name would write elsewhere.
  if (!is_plain_id(report.plan.id)) {
    return Error("无法解析路径：" + paths::display_text(context.journal_dir / (report.plan.id + ".json")));
  }
  // The journal lies in the program's own data folder, readable by its owner alone.
  if (Status made = platform::create_private_dirs(context.journal_dir); !made) return made;
  Result<fs::path> folder = paths::guard_no_links(context.journal_dir);
  if (!folder) return folder.error();
  const std::string final_name = report.plan.id + ".json";
  // The leading dot and the .tmp ending are what is_journal_draft looks for, and they keep the
  // draft out of the history, which lists only json. The fresh id keeps two writes of one plan
  // from sharing a draft.
  const std::string temp_name = "." + report.plan.id + "." + new_operation_id() + ".tmp";
  Result<platform::DirHandle> dir = paths::open_dir_checked(*folder);
  if (!dir) return dir.error();
  Result<platform::UniqueFd> file = platform::create_new_file(dir->fd(), temp_name);
  if (!file) return file.error();
  const int fd = file->get();
  if (Status ok = platform::set_permissions(fd, 0600); !ok) return ok;
  if (Status ok = write_pretty_to_fd(fd, report, "\n"); !ok) return ok;
  // The content is synced and closed before the rename; in the other order a crash could leave the
  // final name on an incomplete record.
  if (Status ok = platform::sync_file(fd); !ok) return ok;
  if (Status ok = platform::close_written(*file); !ok) return ok;
  return replace_file(*folder / temp_name, *folder / final_name);
}

bool is_journal_draft(std::string_view name) {
  // The dot and .tmp take five characters, so more than five means there is something between
  // them.
  return name.size() > 5 && name.starts_with('.') && name.ends_with(".tmp");
}

void tidy_journal_drafts(const fs::path& journal_dir) {
  Result<fs::path> folder = paths::guard_no_links(journal_dir);
  if (!folder) return;
  Result<platform::DirHandle> dir = paths::open_dir_checked(*folder);
  if (!dir) return;
  Result<std::vector<platform::DirEntry>> listed = dir->list();
  if (!listed) return;
  for (const platform::DirEntry& entry : *listed) {
    if (entry.stat.type != platform::EntryType::File || !is_journal_draft(entry.name)) continue;
    // A draft that cannot be removed now is tried again at the next start.
    (void)platform::remove_tree(*dir, entry.name);
  }
}

}  // namespace larkspan::operations
