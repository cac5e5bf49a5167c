#pragma once
// The instances of an incremental refresh whose sizes are derived rather than walked: chosen before
// the run writes anything (their stored figures are read then), measured after everything else of
// the run, once the new sizes of the items around the changes are known.

#include <atomic>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "content/guarded_folders.hpp"
#include "index/index.hpp"
#include "index/known_items.hpp"
#include "records/item.hpp"
#include "scanner/derived_instance_size.hpp"
#include "scanner/incremental.hpp"
#include "scanner/listing_pool.hpp"
#include "scanner/refresh_summary.hpp"
#include "scanner/refresh_writer.hpp"
#include "scanner/size_measure.hpp"
#include "scanner/stored_size_trust.hpp"

namespace larkspan::scanner {

// The known items as the candidates of a plan made before discovery: those around a changed path
// counted as measured again. Tells whether an instance's walk is likely needed, so that only what
// will be walked is read ahead.
SubItemIndex known_sub_items(const std::vector<index::KnownItem>& known, const ChangedPaths& changed);

class DeferredInstanceSizes {
 public:
  // Chooses among the discovered instances that the run will process (touching a changed path, and
  // known) those whose size can be derived, reading their stored figures from `index`. `discovered`
  // is every item discovery returned (with the set of their ids), `known_ids` the known items' ids,
  // `vanished` the known items found gone; only an instance `trust` trusts is chosen.
  DeferredInstanceSizes(index::Index& index, const std::vector<records::Item>& discovered,
                        const std::unordered_set<std::string>& discovered_ids,
                        const std::vector<index::KnownItem>& known, const std::unordered_set<std::string>& known_ids,
                        const std::vector<std::string>& vanished, const ChangedPaths& changed_keys,
                        const std::vector<std::filesystem::path>& changed, const StoredSizeTrust::RunStart& trust);
  DeferredInstanceSizes() = default;

  bool deferred(const std::string& id) const { return plans_.contains(id); }
  bool empty() const { return plans_.empty(); }
  // Where the size phase keeps the new sizes the derivations wait for.
  MeasuredSizes& measured() { return measured_; }

  // Stores the deferred instance with its derived size, as measure_size stores a measured one; walks
  // it instead when an item around a change could not be measured. Returns what measure_size returns.
  std::optional<SizeTotal> measure(records::Item item, uint64_t total, SizeCache& cache,
                                   const std::atomic<bool>& cancel, RefreshSummary& summary, ScanWriter& writer,
                                   ListingPool* listing_pool, content::GuardedFolders* folders);

 private:
  struct Deferred {
    InstanceSizePlan plan;
    SizeTotal rest;
  };
  std::unordered_map<std::string, Deferred> plans_;
  MeasuredSizes measured_;
};

}  // namespace larkspan::scanner
