#include "scanner/refresh_index.hpp"

#include <algorithm>
#include <unordered_set>

#include "content/level_dat.hpp"
#include "content/metadata_fs.hpp"
#include "content/metadata_reading.hpp"
#include "index/index.hpp"
#include "index/index_check.hpp"
#include "index/item_ids_check.hpp"
#include "index/item_store.hpp"
#include "paths/clock.hpp"
#include "paths/files.hpp"
#include "paths/paths.hpp"
#include "platform/helper_threads.hpp"
#include "scanner/deferred_instance_sizes.hpp"
#include "scanner/discovery.hpp"
#include "scanner/incremental.hpp"
#include "scanner/listing_pool.hpp"
#include "scanner/metadata_worker.hpp"
#include "scanner/orderings.hpp"
#include "scanner/read_ahead_listings.hpp"
#include "scanner/refresh_summary.hpp"
#include "scanner/refresh_writer.hpp"
#include "scanner/size_measure.hpp"

namespace larkspan::scanner {

namespace {

using records::Item;
using records::ItemKind;

// Versions first, instances last, everything else in discovery order between them.
int first_pass_rank(const Item& item) {
  if (item.kind == ItemKind::Version) return 0;
  if (item.kind == ItemKind::Instance) return 2;
  return 1;
}

void read_world(Item& world) {
  content::LevelSummary level = content::read_level_dat(world.path);
  world.last_played_ms = level.last_played_ms;
  world.metadata_status = std::move(level.metadata_status);
  world.game_version = std::move(level.game_version);
  if (level.name) world.name = std::move(*level.name);

  const std::filesystem::path icon = world.path / "icon.png";
  // Many worlds have no icon: a stat, which opens nothing, tells so before the read would. Its time,
  // taken before the read, is never newer than the bytes read.
  Result<platform::FileStat> stat = content::stat_no_follow(icon);
  if (stat && files::read_capped(icon, kWorldIconCap)) {
    world.preview_modified_ms = stat->mtime_ms;
    world.icon = icon;
  }
}

// The sources discovery walked: read completely, or with a folder it could not read, but not the
// offline ones. An incremental run looks for vanished items among all of them; the stat that must
// find an item missing before it is deleted keeps what an unread folder holds.
std::vector<std::string> walked_sources(const Discovery& discovery) {
  std::vector<std::string> walked = discovery.complete_sources;
  const std::unordered_set<std::string> offline(discovery.offline_sources.begin(), discovery.offline_sources.end());
  for (const std::string& source : discovery.incomplete_sources) {
    if (offline.contains(source) || std::find(walked.begin(), walked.end(), source) != walked.end()) continue;
    walked.push_back(source);
  }
  return walked;
}

// Starts reading ahead the folders of the sources whose own instance the size phase will walk, as far
// as that walk goes: every source in a full run, those around a changed path in an incremental one
// (whose instance is then among the changed items) unless its size will likely be derived from the
// stored ones (`derive_from`, when the run derives sizes). A source that cannot be opened is left to
// discovery, which reports it. Discovery takes the listings of the folders directly in them.
void read_sources_ahead(const RefreshJob& job, const StoredSizeTrust::RunStart* derive_from, ListingPool& pool,
                        ReadAheadListings& listings) {
  std::optional<ChangedPaths> changed;
  if (!job.full()) changed.emplace(*job.changed);
  std::optional<SubItemIndex> known;
  for (const records::Source& source : job.settings.sources) {
    Result<std::filesystem::path> canonical = paths::guard_no_links(source.path);
    if (!canonical || (changed && !changed->touches(*canonical))) continue;
    // The source's own instance: a game directory that is its own root leaves out its "versions",
    // whose folders are measured one by one.
    std::filesystem::path root = *canonical;
    if (source.associated_root) {
      Result<std::filesystem::path> associated = paths::guard_no_links(*source.associated_root);
      root = associated ? *associated : *source.associated_root;
    }
    const bool own_root = same_components(*canonical, root);
    if (changed && derive_from && derive_from->trusts(*canonical)) {
      if (!known) known.emplace(known_sub_items(job.known_items, *changed));
      if (plan_instance_size(*canonical, own_root, *job.changed, *known)) continue;
    }
    Result<platform::DirHandle> folder = paths::open_dir_checked(*canonical);
    if (!folder) continue;
    Result<platform::FileStat> stat = folder->stat_self();
    if (stat) {
      listings.add(*canonical, pool.read_ahead(std::move(*folder), *stat,
                                               top_folders_walked(records::ItemKind::Instance, own_root)));
    }
  }
}

// Gives up what is read ahead of an instance whose size is derived after all.
void drop_read_ahead(const std::vector<Item>& items, const DeferredInstanceSizes& deferred, ListingPool& pool) {
  if (deferred.empty()) return;
  for (const Item& item : items) {
    if (!deferred.deferred(item.id)) continue;
    Result<platform::FileStat> stat = content::stat_no_follow(item.path);
    if (stat) (void)pool.take_read_ahead(*stat);
  }
}

std::string final_status(const RefreshSummary& summary) {
  std::string text = "扫描完成：" + std::to_string(summary.completed) + " 个条目";
  if (!summary.issues.empty()) text += "；" + std::to_string(summary.issues.size()) + " 项扫描问题";
  return text;
}

}  // namespace

Result<bool> refresh_index(RefreshJob& job) {
  std::atomic<bool>& cancel = *job.cancel;
  // An index a call found damaged is left as it is until the next start has checked it: a damaged
  // lookup could have the refresh write a row a second time.
  if (index::damage_marked(job.index_path)) return Error(index::damage_seen_notice());
  Result<index::Index> opened = index::open(job.index_path, index::OpenOptions{nullptr, job.turns});
  if (!opened) return opened.error();
  index::Index& index = *opened;
  // Before anything is written, and outside the write lock: a row the ids' index lost would be written
  // a second time.
  if (Status whole = index::check_item_ids_indexed(index); !whole) return whole.error();
  // Taken before the run writes anything: from here until the run completes, the stored sizes may
  // not agree.
  std::optional<StoredSizeTrust::RunStart> trust;
  if (job.size_trust) trust = job.size_trust->begin_run();
  const bool derive_sizes = !job.full() && trust && trust->consistent;

  const int64_t generation = clock::now_ms();
  ScanWriter writer(index, job.full(), generation, job.events, cancel);
  RefreshSummary summary;

  // Made before discovery: the walks of the sources' folders, which take most of a run, are read
  // ahead while discovery, the batch and the first pass run.
  platform::StatPool stat_pool(platform::helper_threads());
  ListingPool listing_pool(platform::helper_threads(), &stat_pool);
  Discovery discovery;
  {
    ReadAheadListings listings(listing_pool);
    read_sources_ahead(job, derive_sizes ? &*trust : nullptr, listing_pool, listings);
    discovery = discover(job.settings.sources, cancel,
                         [&listings](const std::filesystem::path& folder, std::vector<std::string>& issues) {
                           return listings.listing(folder, issues);
                         });
  }
  const std::vector<std::string> walked = job.full() ? std::vector<std::string>{} : walked_sources(discovery);
  summary.scanned_sources = std::move(discovery.complete_sources);
  summary.offline_sources = std::move(discovery.offline_sources);
  summary.issues = std::move(discovery.issues);

  std::vector<Item> items;
  std::vector<std::string> vanished;
  DeferredInstanceSizes deferred;
  if (job.full()) {
    items = std::move(discovery.items);
  } else {
    std::unordered_set<std::string> discovered_ids;
    discovered_ids.reserve(discovery.items.size());
    for (const Item& item : discovery.items) discovered_ids.insert(item.id);
    const ChangedPaths changed(*job.changed);
    vanished = vanished_items(job.known_items, discovered_ids, changed, walked);
    const std::unordered_set<std::string> known_ids = known_item_ids(job.known_items);
    if (derive_sizes) {
      deferred = DeferredInstanceSizes(index, discovery.items, discovered_ids, job.known_items, known_ids, vanished,
                                       changed, *job.changed, *trust);
      drop_read_ahead(discovery.items, deferred, listing_pool);
    }
    items = reduce_to_changed(std::move(discovery.items), known_ids, changed);
  }

  std::stable_sort(items.begin(), items.end(),
                   [](const Item& a, const Item& b) { return first_pass_rank(a) < first_pass_rank(b); });

  for (const std::string& issue : summary.issues) apply_scan_message(writer, ScanIssue{issue});
  apply_scan_message(writer, ScanBatch{items});

  // First pass: world files, and the early write of worlds, versions and instances.
  const uint64_t total = items.size();
  std::vector<Item> sized;
  sized.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (cancel.load()) {
      summary.cancelled = true;
      break;
    }
    Item& item = items[i];
    apply_scan_message(writer, ScanProgress{"读取元信息 · " + item.name, i, total});
    if (item.kind == ItemKind::World) read_world(item);
    if (item.kind == ItemKind::World || item.kind == ItemKind::Version || item.kind == ItemKind::Instance) {
      apply_scan_message(writer, ScanUpsertKeepingSize{item});
    }
    sized.push_back(std::move(item));
  }
  items.clear();

  // Size phase: versions and instances first, so the worlds and packs inside them hit the cache.
  std::stable_sort(sized.begin(), sized.end(), item_rank_before);
  auto tail_begin = std::find_if(sized.begin(), sized.end(), [](const Item& item) {
    return item.kind != ItemKind::Version && item.kind != ItemKind::Instance;
  });
  SizeCache cache;
  content::GuardedFolders folders;
  std::vector<Item> tail(std::make_move_iterator(tail_begin), std::make_move_iterator(sized.end()));
  sized.erase(tail_begin, sized.end());
  // Instances whose size is derived from the items around the changes wait until those are measured.
  std::vector<Item> derived;
  if (!deferred.empty()) {
    std::vector<Item> to_walk;
    for (Item& item : sized) (deferred.deferred(item.id) ? derived : to_walk).push_back(std::move(item));
    sized = std::move(to_walk);
  }
  MeasuredSizes* measured = deferred.empty() ? nullptr : &deferred.measured();
  const auto content_items = std::count_if(tail.begin(), tail.end(),
                                           [](const Item& item) { return is_content_kind(item.kind); });
  // The workers read the packs and mods while the versions and instances are walked; what they read
  // waits for the measuring, which takes the totals of those walks.
  std::optional<MetadataWorkers> reading;
  if (static_cast<std::size_t>(content_items) >= kWorkersFrom && !cancel.load()) {
    reading.emplace(std::move(tail), cancel, &folders, 0);
  }
  for (Item& item : sized) {
    measure_size(std::move(item), total, cache, cancel, summary, writer, &listing_pool, &folders);
  }
  sized.clear();

  Status workers;
  if (reading) {
    workers = reading->measure_all(total, cache, summary, writer, &listing_pool, measured);
  } else {
    for (Item& item : tail) {
      if (cancel.load()) {
        summary.cancelled = true;
        break;
      }
      std::optional<platform::FileStat> opened_file;
      if (is_content_kind(item.kind)) opened_file = content::refresh_item_metadata(item, &folders);
      std::string id = measured != nullptr ? item.id : std::string();
      std::optional<SizeTotal> size = measure_size(std::move(item), total, cache, cancel, summary, writer,
                                                   &listing_pool, &folders, opened_file ? &*opened_file : nullptr);
      if (measured != nullptr) measured->record(id, size);
    }
  }
  // The walks of the instances whose figures could not be derived take the totals of the tail's walks.
  for (Item& item : derived) {
    if (!workers) break;
    deferred.measure(std::move(item), total, cache, cancel, summary, writer, &listing_pool, &folders);
  }

  (void)finish_scan_writes(writer);  // a failure is kept as the writer's first error
  if (cancel.load()) summary.cancelled = true;
  if (writer.first_error) return *writer.first_error;
  if (!workers) return workers.error();
  if (summary.cancelled) {
    if (job.events) job.events(StatusEvent{"扫描已取消；保留已读取结果，可刷新重试"});
    return true;
  }

  if (job.full()) {
    for (const std::string& source : summary.scanned_sources) {
      if (Status deleted = index::delete_stale_items(index, source, generation); !deleted) return deleted.error();
    }
    // Rows of a source that was removed, or of settings that were lost, would stay listed for ever.
    std::vector<std::string> registered;
    for (const records::Source& source : job.settings.sources) registered.push_back(paths::compare_key(source.path));
    if (Status deleted = index::delete_items_of_other_sources(index, registered); !deleted) return deleted.error();
  } else if (!vanished.empty()) {
    if (Status deleted = index::delete_items(index, vanished); !deleted) return deleted.error();
  }
  for (const std::string& source : summary.offline_sources) {
    if (Status marked = index::mark_source_offline(index, source); !marked) return marked.error();
  }

  if (trust) job.size_trust->end_run(*trust, job.full());
  if (job.events) job.events(StatusEvent{final_status(summary)});
  return false;
}

}  // namespace larkspan::scanner
