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

void metadata_worker(WorkQueue& queue, const std::atomic<bool>& cancel, platform::Sender<records::Item> results,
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
    if (is_content_kind(item->kind)) content::refresh_item_metadata(*item, folders);
    if (!results.send(std::move(*item))) return;
  }
}

Status run_metadata_workers(std::vector<records::Item> tail, uint64_t total, SizeCache& cache,
                            std::atomic<bool>& cancel, RefreshSummary& summary, ScanWriter& writer,
                            ListingPool* listing_pool, content::GuardedFolders* folders) {
  WorkQueue queue;
  queue.items.assign(std::make_move_iterator(tail.begin()), std::make_move_iterator(tail.end()));
  tail.clear();

  std::mutex failure_mutex;
  std::optional<Error> failure;
  auto fail = [&](Error error) {
    {
      std::lock_guard lock(failure_mutex);
      if (!failure) failure = std::move(error);
    }
    cancel.store(true);
  };

  auto [sender, receiver] = platform::make_channel<records::Item>(kWorkerResultCapacity);
  std::vector<std::thread> workers;
  workers.reserve(kMetadataWorkers);
  for (std::size_t i = 0; i < kMetadataWorkers; ++i) {
    try {
      workers.emplace_back([&queue, &cancel, &fail, folders, results = sender]() mutable {
        try {
          metadata_worker(queue, cancel, std::move(results), folders);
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
  sender.release();

  auto join_all = [&workers] {
    for (std::thread& worker : workers) {
      if (worker.joinable()) worker.join();
    }
  };
  try {
    for (;;) {
      // Waits in slices, so that the writes of the items measured so far do not hold the write lock
      // while the workers read large archives; takes all the items waiting at once, one wake of the
      // workers for the lot rather than one per item.
      auto [status, arrived] = receiver.receive_all_for(kCommitInterval);
      if (status == platform::ReceiveStatus::Closed) break;
      if (status == platform::ReceiveStatus::Timeout) {
        commit_due_writes(writer);
        continue;
      }
      for (records::Item& item : arrived) {
        measure_size(std::move(item), total, cache, cancel, summary, writer, listing_pool, folders);
      }
    }
  } catch (...) {
    // The workers must end before the phase does, or their threads would take the process down.
    // Dropping the receiver releases a worker that waits on a full channel.
    cancel.store(true);
    { auto dropped = std::move(receiver); }
    join_all();
    throw;
  }
  join_all();

  std::lock_guard lock(failure_mutex);
  if (failure) return *failure;
  return {};
}

}  // namespace larkspan::scanner
