#pragma once
// The step Copy, Move, Backup and Restore units share: copy the planned entries into the staging
// payload while hashing them, verify the copy and the source against the plan, commit with a rename
// that never replaces, lay out the backup folder, and for a Move recycle the source last. The copy
// has its source's permission bits (owner, group, other) before it is committed, and the staging
// folder is open to its owner alone meanwhile.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "operations/context.hpp"
#include "operations/events.hpp"
#include "operations/services.hpp"
#include "records/error.hpp"
#include "records/operation.hpp"

namespace larkspan::operations {

struct CopyUnitStep {
  records::ItemKind kind = records::ItemKind::World;
  std::filesystem::path source;
  const std::vector<records::Entry>* entries = nullptr;
  std::filesystem::path payload;  // "payload" inside the staging folder; not created yet
  const std::atomic<bool>* cancel = nullptr;
  uint64_t* done = nullptr;  // bytes copied in the whole run
  ProgressReporter* progress = nullptr;
  records::Report* report = nullptr;  // the journal record being built; its action selects the variant
  std::filesystem::path temp_dir;
  std::filesystem::path destination;
  const OperationContext* context = nullptr;
  WorldLocks* locks = nullptr;  // released before a moved source is recycled
  const RunServices* services = nullptr;
  // Set to where a moved source went once it is in the Recycle Bin (optional).
  std::optional<std::filesystem::path>* recycled_to = nullptr;
};

// Succeeds once the unit is committed (and, for a Move, its source recycled), with what went wrong
// after that as notes.
Result<Notes> copy_unit(const CopyUnitStep& step);

}  // namespace larkspan::operations
