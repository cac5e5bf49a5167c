/*
 * Turns the messages of a refresh run into index writes and interface events.
 * apply_scan_message_at first commits the held writes that are due, then stores a batch directly,
 * holds a single item write in writer.pending, or passes progress and issues to the event sink.
 * commit_pending empties that list in one transaction. A failure ends up in writer.first_error,
 * which also raises the shared cancel flag and turns later messages into no-ops, so callers look
 * there for the outcome of a message.
 */
#include "scanner/refresh_writer.hpp"

#include <type_traits>

#include "index/item_query.hpp"
#include "index/item_store.hpp"
#include "scanner/data_pack_rescan.hpp"

namespace larkspan::scanner {

namespace {

void send(ScanWriter& writer, RefreshEvent event) {
  if (writer.events) writer.events(std::move(event));
}

// In a full run the stored data packs are compared with the new items first, and the ids found
// stale are deleted before the batch is stored. An incremental run skips this.
Status store_batch(ScanWriter& writer, const std::vector<records::Item>& items) {
  if (writer.full) {
    index::ItemQuery query;
    query.kind = static_cast<uint8_t>(records::ItemKind::DataPack);
    Result<std::vector<records::Item>> stored = index::query_items(writer.index, query);
    if (!stored) return stored.error();
    const std::vector<std::string> stale = rescan_data_packs(*stored, items);
    if (!stale.empty()) {
      if (Status deleted = index::delete_items(writer.index, stale); !deleted) return deleted;
    }
  }
  return index::store_items_in_turns(writer.index, items, writer.generation, kCommitInterval);
}

// Later errors are dropped, so the first cause is what the run reports. The cancel flag stops the
// run's loops; refresh_index therefore tests first_error before it treats the run as cancelled.
void keep_first_error(ScanWriter& writer, const Error& error) {
  if (writer.first_error) return;
  writer.first_error = error;
  writer.cancel.store(true);
}

Status write_one(ScanWriter& writer, ScanWriter::PendingWrite& write) {
  if (write.keep_size) {
    // Looked up at the time of writing, inside the transaction, so a size written earlier in the
    // same transaction is seen. If the lookup fails or the id is unknown, the item keeps the size
    // it came with.
    if (Result<std::optional<records::Item>> stored = index::get_item(writer.index, write.item.id); stored && *stored) {
      write.item.size = (*stored)->size;
      write.item.size_complete = (*stored)->size_complete;
    }
    return index::upsert_item(writer.index, write.item, writer.generation);
  }
  // The row is present here because hold_upsert fills it for each write that does not keep a size.
  return index::upsert_encoded_item(writer.index, write.item, *write.row, writer.generation);
}

// Writes the pending item writes in one transaction. A failed write ends it: the writes before it are
// committed (a failed statement has undone its own changes), it and the writes after it are dropped.
Status commit_pending(ScanWriter& writer) {
  if (writer.pending.empty()) return {};
  // Taken out before anything can fail, so no write is tried a second time, even when the
  // transaction cannot begin.
  std::vector<ScanWriter::PendingWrite> writes = std::move(writer.pending);
  writer.pending.clear();
  // The controller may have found the lock taken by the last transaction: it goes first.
  writer.index.connection().let_waiting_writers_in(kLetInLimit);
  // IMMEDIATE takes the write lock at the start. A transaction that began by reading in write_one
  // could be refused the lock at its first write.
  auto transaction = index::sql::Transaction::begin(writer.index.connection(), "BEGIN IMMEDIATE");
  if (!transaction) return transaction.error();
  writer.in_transaction = true;
  Status written;
  for (ScanWriter::PendingWrite& write : writes) {
    written = write_one(writer, write);
    if (!written) break;
  }
  Status committed = transaction->commit();
  writer.in_transaction = false;
  if (!written) return written;
  return committed;
}

Status commit_if_due(ScanWriter& writer, ScanWriter::Clock::time_point now) {
  // The age is that of the oldest held write: with the first held at 0 ms and more at 60 ms, a
  // call at 99 ms does nothing and one at 100 ms commits both.
  if (writer.pending.empty() || now - writer.pending_since < kCommitInterval) return {};
  return commit_pending(writer);
}

void hold(ScanWriter& writer, ScanWriter::PendingWrite write, ScanWriter::Clock::time_point now) {
  if (writer.pending.empty()) writer.pending_since = now;
  writer.pending.push_back(std::move(write));
}

// Holds a write of the item as it is; a row that cannot be made (a path without a UTF-8 form) fails
// here, before anything later is held.
Status hold_upsert(ScanWriter& writer, records::Item item, ScanWriter::Clock::time_point now) {
  index::EncodedRow row = index::encode_row(item);
  if (!row.json) return row.json.error();
  hold(writer, ScanWriter::PendingWrite{std::move(item), false, std::move(row)}, now);
  return {};
}

Status progress(ScanWriter& writer, const ScanProgress& message, ScanWriter::Clock::time_point now) {
  // A reading earlier than the last progress counts as no time passed. A message that comes too
  // early is dropped, not kept for later.
  const auto elapsed = now > writer.last_progress ? now - writer.last_progress : ScanWriter::Clock::duration::zero();
  if (elapsed < kProgressInterval) return {};
  if (Status committed = commit_pending(writer); !committed) return committed;
  // A run without items would divide by zero; 0 of 0 is reported as 0, and 3 of 12 as 0.25.
  const uint64_t total = message.total == 0 ? 1 : message.total;
  const float fraction = static_cast<float>(message.done) / static_cast<float>(total);
  send(writer, ProgressEvent{message.text, fraction});
  send(writer, IndexChangedEvent{});
  writer.last_progress = now;
  return {};
}

}  // namespace

void apply_scan_message_at(ScanWriter& writer, ScanMessage message, ScanWriter::Clock::time_point now) {
  if (writer.first_error) return;
  if (Status committed = commit_if_due(writer, now); !committed) {
    keep_first_error(writer, committed.error());
    return;
  }
  Status written = std::visit(
      [&](auto& m) -> Status {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, ScanBatch>) {
          // Writes held from before the batch go in first, so that rows reach the index in message
          // order.
          if (Status committed = commit_pending(writer); !committed) return committed;
          return store_batch(writer, m.items);
        } else if constexpr (std::is_same_v<M, ScanUpsertKeepingSize>) {
          hold(writer, ScanWriter::PendingWrite{std::move(m.item), true, std::nullopt}, now);
          return {};
        } else if constexpr (std::is_same_v<M, ScanUpsert>) {
          return hold_upsert(writer, std::move(m.item), now);
        } else if constexpr (std::is_same_v<M, ScanProgress>) {
          return progress(writer, m, now);
        } else {
          send(writer, IssueEvent{std::move(m.text)});
          return {};
        }
      },
      message);
  if (!written) {
    // Recorded before the commit below, whose own failure must not replace it. If the failure came
    // from commit_pending itself, the list is already empty and that commit does nothing.
    keep_first_error(writer, written.error());
    // The writes before the failed one stay, as they would have with one commit each.
    (void)commit_pending(writer);
  }
}

void commit_due_writes(ScanWriter& writer) {
  if (writer.pending.empty() || writer.first_error) return;
  if (Status committed = commit_if_due(writer, writer.clock()); !committed) keep_first_error(writer, committed.error());
}

Status finish_scan_writes(ScanWriter& writer) {
  // After an earlier failure the list is already empty, so this succeeds while first_error stays
  // set; the caller has to check both.
  Status committed = commit_pending(writer);
  if (!committed) keep_first_error(writer, committed.error());
  return committed;
}

void apply_scan_message(ScanWriter& writer, ScanMessage message) {
  apply_scan_message_at(writer, std::move(message), writer.clock());
}

}  // namespace larkspan::scanner
