#pragma once
// One index refresh: discovery of every source, the batch of all items, world files and content
// metadata, sizes, and at the end the removal of what is gone and the marking of offline sources.

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "index/known_items.hpp"
#include "index/write_turns.hpp"
#include "records/error.hpp"
#include "records/item.hpp"
#include "records/settings.hpp"
#include "scanner/refresh_events.hpp"
#include "scanner/stored_size_trust.hpp"

namespace larkspan::scanner {

inline constexpr uint64_t kWorldIconCap = 2 * 1024 * 1024;

// What a run is given. `changed` present makes it incremental.
struct RefreshJob {
  RefreshEventSink events;
  std::filesystem::path index_path;
  records::Settings settings;
  // Incremental runs: every indexed item as the controller read it before the run.
  std::vector<index::KnownItem> known_items;
  std::optional<std::vector<std::filesystem::path>> changed;
  std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
  // The write turns of the program's other index connections (the controller's), which the run lets
  // in between its transactions; none: the run waits for nobody.
  std::shared_ptr<index::WriteTurns> turns;
  // Whether the stored sizes agree, so that an incremental run may derive an instance's size from
  // them; the run updates it. None: every instance is walked.
  std::shared_ptr<StoredSizeTrust> size_trust;

  bool full() const { return !changed.has_value(); }
};

// Runs one refresh; returns whether it stopped early because of the cancel flag, or the error that
// ended it (index not opened, a failed write, a failed cleanup, a metadata worker that failed).
Result<bool> refresh_index(RefreshJob& job);

}  // namespace larkspan::scanner
