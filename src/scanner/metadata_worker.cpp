#include "scanner/metadata_worker.hpp"

#include <exception>
#include <optional>
#include <system_error>
#include <thread>

#include "content/metadata_reading.hpp"
#include "platform/os_error.hpp"

namespace larkspan::scanner {

bool is_content_kind(records::ItemKind kind) {
  using records::ItemKind;
  return kind == ItemKind::ResourcePack || kind == ItemKind::Mod || kind == ItemKind::ShaderPack ||
         kind == ItemKind::DataPack;
}

void metadata_worker(WorkQueue& queue, const std::atomic<bool>& cancel, platform::Sender<ReadItem> results,
                     content::GuardedFolders* folders) {
  for (;;) {
    if (cancel.load()) return;
    std::optional<records::Item> item;
    {
      std::lock_guard lock(queue.mutex);
      if (queue.items.empty()) return;
      item = std::move(queue.items.front());
      queue.items.pop_front();
    }
    std::optional<platform::FileStat> opened_file;
    if (is_content_kind(item->kind)) opened_file = content::refresh_item_metadata(*item, folders);
    if (!results.send(ReadItem{std::move(*item), opened_file})) return;
  }
}

MetadataWorkers::MetadataWorkers(std::vector<records::Item> tail, std::atomic<bool>& cancel,
                                 content::GuardedFolders* folders, std::size_t capacity)
    : cancel_(cancel), folders_(folders) {
  queue_.items.assign(std::make_move_iterator(tail.begin()), std::make_move_iterator(tail.end()));
  tail.clear();
  auto [sender, receiver] = platform::make_channel<ReadItem>(capacity);
  receiver_.emplace(std::move(receiver));
  workers_.reserve(kMetadataWorkers);
  for (std::size_t i = 0; i < kMetadataWorkers; ++i) {
    try {
      workers_.emplace_back([this, results = sender]() mutable {
        try {
          metadata_worker(queue_, cancel_, std::move(results), folders_);
        } catch (const std::exception& e) {
          // The run ends with this error, reported as "扫描失败：{error:#}".
          fail(Error(e.what()));
        } catch (...) {
          fail(Error("unknown exception"));
        }
      });
    } catch (const std::system_error& e) {
      fail(platform::os_error(e.code().value()));
      break;
    }
  }
}

MetadataWorkers::~MetadataWorkers() { stop_and_join(); }

void MetadataWorkers::fail(Error error) {
  {
    std::lock_guard lock(failure_mutex_);
    if (!failure_) failure_ = std::move(error);
  }
  cancel_.store(true);
}

void MetadataWorkers::stop_and_join() {
  {
    std::lock_guard lock(queue_.mutex);
    queue_.items.clear();
  }
  // Dropping the receiver releases a worker that waits on a full channel.
  receiver_.reset();
  for (std::thread& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
}

Status MetadataWorkers::measure_all(uint64_t total, SizeCache& cache, RefreshSummary& summary, ScanWriter& writer,
                                    ListingPool* listing_pool, MeasuredSizes* measured) {
  try {
    for (;;) {
      // Waits in slices, so that the writes of the items measured so far do not hold the write lock
      // while the workers read large archives; takes all the items waiting at once, one wake of the
      // workers for the lot rather than one per item.
      auto [status, arrived] = receiver_->receive_all_for(kCommitInterval);
      if (status == platform::ReceiveStatus::Closed) break;
      if (status == platform::ReceiveStatus::Timeout) {
        commit_due_writes(writer);
        continue;
      }
      for (ReadItem& read : arrived) {
        std::string id = measured != nullptr ? read.item.id : std::string();
        std::optional<SizeTotal> size = measure_size(std::move(read.item), total, cache, cancel_, summary, writer,
                                                     listing_pool, folders_,
                                                     read.opened_file ? &*read.opened_file : nullptr);
        if (measured != nullptr) measured->record(id, size);
      }
    }
  } catch (...) {
    // The workers must end before the phase does, or their threads would take the process down.
    cancel_.store(true);
    stop_and_join();
    throw;
  }
  stop_and_join();

  std::lock_guard lock(failure_mutex_);
  if (failure_) return *failure_;
  return {};
}

Status run_metadata_workers(std::vector<records::Item> tail, uint64_t total, SizeCache& cache,
                            std::atomic<bool>& cancel, RefreshSummary& summary, ScanWriter& writer,
                            ListingPool* listing_pool, content::GuardedFolders* folders) {
  MetadataWorkers workers(std::move(tail), cancel, folders, kWorkerResultCapacity);
  return workers.measure_all(total, cache, summary, writer, listing_pool);
}

}  // namespace larkspan::scanner
