/*
 * Works out new sizes for changed instances by arithmetic on stored figures instead of a walk. The
 * constructor runs while the index still holds the old figures: it picks the eligible instances,
 * plans which inner items leave and join each total, and keeps the remainder. The size phase then
 * fills measured_ with the inner items' new sizes, and measure adds them to the remainder. An
 * instance that fails a step on the way goes to measure_size.
 */
#include "scanner/deferred_instance_sizes.hpp"

#include <unordered_set>

#include "index/item_query.hpp"
#include "paths/paths.hpp"
#include "scanner/orderings.hpp"

namespace larkspan::scanner {

namespace {

using records::Item;
using records::ItemKind;

// Nothing for a failed read as well as for an absent row; both count as a missing figure.
std::optional<StoredSize> stored_size(index::Index& index, const std::string& id) {
  Result<std::optional<Item>> row = index::get_item(index, id);
  if (!row || !*row) return std::nullopt;
  return StoredSize{(*row)->size, (*row)->size_complete, (*row)->available};
}

}  // namespace

// A plan looks only at the items that hold a changed path (which touch it) and at the new ones.
SubItemIndex known_sub_items(const std::vector<index::KnownItem>& known, const ChangedPaths& changed) {
  std::vector<SubItemCandidate> candidates;
  for (const index::KnownItem& item : known) {
    if (changed.touches(item.path)) {
      // Measured is assumed for each candidate, since before discovery nothing tells whether one
      // is gone or new.
      candidates.push_back(SubItemCandidate{item.id, item.kind, item.path, SubItemCandidate::Role::Measured, false});
    }
  }
  return SubItemIndex(std::move(candidates));
}

DeferredInstanceSizes::DeferredInstanceSizes(index::Index& index, const std::vector<Item>& discovered,
                                             const std::unordered_set<std::string>& discovered_ids,
                                             const std::vector<index::KnownItem>& known,
                                             const std::unordered_set<std::string>& known_ids,
                                             const std::vector<std::string>& vanished, const ChangedPaths& changed_keys,
                                             const std::vector<std::filesystem::path>& changed,
                                             const StoredSizeTrust::RunStart& trust) {
  std::vector<const Item*> instances;
  for (const Item& item : discovered) {
    // A new instance has no stored total to start from, and an untouched one is not processed by
    // the run.
    if (item.kind == ItemKind::Instance && known_ids.contains(item.id) && changed_keys.touches(item.path) &&
        trust.trusts(item.path)) {
      instances.push_back(&item);
    }
  }
  if (instances.empty()) return;

  // A plan looks only at the items that hold a changed path (which touch it) and at the new ones:
  // those discovered are measured by the run; the known ones not discovered are gone or left as they are.
  std::vector<SubItemCandidate> candidates;
  for (const Item& item : discovered) {
    // A new item is a candidate even without a change around it, because plan_instance_size must
    // see it to give up on the instance holding it.
    const bool is_new = !known_ids.contains(item.id);
    if (is_new || changed_keys.touches(item.path)) {
      candidates.push_back(SubItemCandidate{item.id, item.kind, item.path, SubItemCandidate::Role::Measured, is_new});
    }
  }
  const std::unordered_set<std::string> gone(vanished.begin(), vanished.end());
  for (const index::KnownItem& item : known) {
    if (discovered_ids.contains(item.id) || !changed_keys.touches(item.path)) continue;
    // A gone item only leaves the total; one still there but not discovered has no new size
    // coming, so a plan that needs it is refused.
    const auto role = gone.contains(item.id) ? SubItemCandidate::Role::Vanished : SubItemCandidate::Role::Unmeasured;
    candidates.push_back(SubItemCandidate{item.id, item.kind, item.path, role, false});
  }
  const SubItemIndex items(std::move(candidates));

  for (const Item* instance : instances) {
    std::optional<InstanceSizePlan> plan = plan_instance_size(instance->path,
                                                              same_components(instance->path, instance->root), changed,
                                                              items);
    if (!plan) continue;
    std::optional<StoredSize> own = stored_size(index, instance->id);
    if (!own) continue;
    std::vector<std::optional<StoredSize>> stored;
    stored.reserve(plan->parts.size());
    for (const SubItemPart& part : plan->parts) {
      // A new part was never in the stored total. Its empty slot keeps stored aligned with
      // plan->parts, which stored_rest pairs by position.
      stored.push_back(part.is_new ? std::nullopt : stored_size(index, part.id));
    }
    // With a stored total of 1000 and one changed mod stored at 300, the rest is 700; if the mod
    // now measures 350, measure arrives at 1050.
    std::optional<SizeTotal> rest = stored_rest(*own, *plan, stored);
    if (!rest) continue;
    for (const SubItemPart& part : plan->parts) {
      // Registered only once the plan and the rest both stand, and before the plan is moved away
      // below.
      if (!part.vanished) measured_.want(part.id);
    }
    plans_.emplace(instance->id, Deferred{std::move(*plan), *rest});
  }
}

std::optional<SizeTotal> DeferredInstanceSizes::measure(Item item, uint64_t total, SizeCache& cache,
                                                        const std::atomic<bool>& cancel, RefreshSummary& summary,
                                                        ScanWriter& writer, ListingPool* listing_pool,
                                                        content::GuardedFolders* folders) {
  auto found = plans_.find(item.id);
  if (found == plans_.end() || cancel.load()) {
    return measure_size(std::move(item), total, cache, cancel, summary, writer, listing_pool, folders);
  }
  const Deferred& deferred = found->second;
  std::vector<std::optional<SizeTotal>> sizes;
  sizes.reserve(deferred.plan.parts.size());
  // Vanished parts were not asked for; derived_total skips their slots, which only keep the
  // positions matching.
  for (const SubItemPart& part : deferred.plan.parts) sizes.push_back(measured_.find(part.id));
  std::optional<SizeTotal> derived = derived_total(deferred.rest, deferred.plan, sizes);
  // An item around a change that could not be measured: only the walk tells what the instance holds
  // now. An instance that has turned into a link since discovery is refused by the walk's checks.
  if (!derived || !paths::guard_no_links(item.path)) {
    return measure_size(std::move(item), total, cache, cancel, summary, writer, listing_pool, folders);
  }

  apply_scan_message(writer, ScanProgress{"统计目录大小 · " + item.name, summary.completed, total});
  item.size = derived->bytes;
  item.size_complete = derived->complete;
  if (!derived->complete) item.metadata_status += kLowerBoundNote;
  apply_scan_message(writer, ScanUpsert{std::move(item)});
  // Counted after the upsert, so the progress message above shows the items finished before this
  // one.
  ++summary.completed;
  return derived;
}

}  // namespace larkspan::scanner
