#pragma once
// Backup folders (the item in "content" and the manifest "larkspan-backup.json") and the restore
// plan built from one after its content has been verified against the manifest.

#include <atomic>
#include <filesystem>

#include "operations/context.hpp"
#include "operations/names.hpp"
#include "records/error.hpp"
#include "records/operation.hpp"

namespace larkspan::operations {

inline constexpr std::string_view kManifestName = "larkspan-backup.json";

// Writes the manifest in the pretty form into the open file (no line feed after the closing brace).
Status write_backup_manifest(int fd, const records::Backup& backup);

// A one-unit Restore plan for a backup folder whose content still matches its manifest. Writes nothing.
Result<records::Plan> build_restore_plan(const OperationContext& context, const std::filesystem::path& backup_folder,
                                         const std::filesystem::path& target_parent, ConflictPolicy policy,
                                         const std::atomic<bool>& cancel);

}  // namespace larkspan::operations
