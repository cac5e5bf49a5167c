#pragma once
// The four metadata workers of a refresh's size phase: they read the content metadata of packs and
// mods in parallel while the refresh thread measures and writes what they hand back. They never
// touch the index and never send events.

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "content/guarded_folders.hpp"
#include "platform/channel.hpp"
#include "records/error.hpp"
#include "records/item.hpp"
#include "scanner/refresh_summary.hpp"
#include "scanner/refresh_writer.hpp"
#include "scanner/size_measure.hpp"

namespace larkspan::scanner {

inline constexpr std::size_t kMetadataWorkers = 4;
inline constexpr std::size_t kWorkerResultCapacity = 16;
// Content items from which on the workers are used.
inline constexpr std::size_t kWorkersFrom = 16;

struct WorkQueue {
  std::mutex mutex;
  std::deque<records::Item> items;
};

// An item a worker hands back, with the metadata of its file when the reading opened one.
struct ReadItem {
  records::Item item;
  std::optional<platform::FileStat> opened_file;
};

// Whether the kind is read by content::refresh_item_metadata (packs and mods).
bool is_content_kind(records::ItemKind kind);

// The body of one worker: takes items from the front of the queue until it is empty or the cancel
// flag is set, fills the metadata of packs and mods and sends each item back (waiting while the
// result channel is full). Ends when the receiver is gone. Items are read through `folders` when given.
void metadata_worker(WorkQueue& queue, const std::atomic<bool>& cancel, platform::Sender<ReadItem> results,
                     content::GuardedFolders* folders = nullptr);

// The four workers, started on the tail before the versions and instances are measured, so that
// they read while those walks run. They keep up to `capacity` read items (0: all of them) for
// measure_all. Leaving before measure_all has ended stops them (the items not yet read are dropped)
// and joins them.
class MetadataWorkers {
 public:
  MetadataWorkers(std::vector<records::Item> tail, std::atomic<bool>& cancel, content::GuardedFolders* folders,
                  std::size_t capacity);
  ~MetadataWorkers();
  MetadataWorkers(const MetadataWorkers&) = delete;
  MetadataWorkers& operator=(const MetadataWorkers&) = delete;

  // Measures each item as it comes back, as run_metadata_workers does, and joins the workers. The
  // sizes of the items `measured` asks for are kept there.
  Status measure_all(uint64_t total, SizeCache& cache, RefreshSummary& summary, ScanWriter& writer,
                     ListingPool* listing_pool, MeasuredSizes* measured = nullptr);

 private:
  void fail(Error error);
  void stop_and_join();

  std::atomic<bool>& cancel_;
  content::GuardedFolders* folders_;
  WorkQueue queue_;
  std::mutex failure_mutex_;
  std::optional<Error> failure_;
  std::optional<platform::Receiver<ReadItem>> receiver_;
  std::vector<std::thread> workers_;
};

// The worker mode of the size phase: the tail goes to four workers and the calling thread measures
// each item as it comes back. Fails when a worker cannot be started or ends on an exception (the
// cancel flag is then set so the others stop); everything measured before stays written. The workers
// and the measuring share `folders` when given.
Status run_metadata_workers(std::vector<records::Item> tail, uint64_t total, SizeCache& cache,
                            std::atomic<bool>& cancel, RefreshSummary& summary, ScanWriter& writer,
                            ListingPool* listing_pool = nullptr, content::GuardedFolders* folders = nullptr);

}  // namespace larkspan::scanner
