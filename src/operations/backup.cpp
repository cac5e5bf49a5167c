/*
 * Writes backup manifests and turns a backup folder into a restore plan. The plan is built by
 * reading the manifest, taking a fresh snapshot of the content and comparing the two, and only
 * then choosing a destination. Any failure returns before a plan exists, and carrying the plan out
 * is left to the caller.
 */
#include "operations/backup.hpp"

#include <set>

#include "operations/json_file.hpp"
#include "operations/plan_basics.hpp"
#include "operations/snapshot.hpp"
#include "paths/files.hpp"
#include "paths/paths.hpp"
#include "platform/fileops_copy.hpp"

namespace larkspan::operations {

namespace fs = std::filesystem;
using records::ItemKind;

Status write_backup_manifest(int fd, const records::Backup& backup) { return write_pretty_to_fd(fd, backup); }

Result<records::Plan> build_restore_plan(const OperationContext& context, const fs::path& backup_folder,
                                         const fs::path& target_parent, ConflictPolicy policy,
                                         const std::atomic<bool>& cancel) {
  Result<fs::path> folder = paths::guard_no_links(backup_folder);
  if (!folder) return folder.error();
  Result<std::string> bytes = files::read_capped(*folder / kManifestName, records::kRecordFileCap);
  if (!bytes) return bytes.error();
  Result<records::Backup> manifest = records::read_backup(*bytes);
  if (!manifest) return manifest.error();
  // Only format 1 is read, and versions and instances are refused whatever their content.
  if (manifest->format != 1 || manifest->kind == ItemKind::Version || manifest->kind == ItemKind::Instance) {
    return Error("备份格式不受支持");
  }
  // The name comes from a file on disk and becomes a path component in the next step, so it has to
  // be validated first.
  if (Status ok = validate_name(manifest->name); !ok) return ok.error();
  Result<fs::path> item = paths::guard_no_links(*folder / "content" / manifest->name);
  if (!item) return item.error();
  // The options follow the manifest's kind, because the kind decides how the tree is read for the
  // comparison.
  Result<std::vector<records::Entry>> snapshot = snapshot_tree(*item, cancel, snapshot_options_for(manifest->kind));
  if (!snapshot) return snapshot.error();
  if (!entries_match(*snapshot, manifest->entries)) return Error("备份校验失败；没有写入目标");
  Result<fs::path> target = check_target_parent(context, manifest->kind, target_parent, false);
  if (!target) return target.error();
  // Starts empty because the plan has a single unit, so no other unit can have taken a name.
  std::set<std::string> claimed;
  Result<fs::path> destination = unique_target(*target, manifest->name, policy, claimed);
  if (!destination) return destination.error();
  // Without this, a target such as content/World/sub would have the restore of content/World copy
  // the item into itself.
  if (is_same_or_inside(*target, *item)) return Error("不能恢复到备份内部");
  records::Plan plan;
  plan.id = new_operation_id();
  plan.action = records::Action::Restore;
  records::Unit unit;
  unit.kind = manifest->kind;
  unit.source = *item;
  unit.destination = *destination;
  // The plan carries the entries just read from disk, which have been matched against the
  // manifest.
  unit.entries = std::move(snapshot).value();
  plan.units.push_back(std::move(unit));
  if (Status ok = validate_plan(plan); !ok) return ok.error();
  return plan;
}

}  // namespace larkspan::operations
