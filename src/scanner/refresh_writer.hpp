#pragma once
// The refresh writer: applies every item write of a run on the run's own index connection and
// passes progress and issues on. After the first failed write it keeps the error, sets the cancel
// flag and drops everything that follows.
//
// Single item writes are held in memory and written together in one short transaction: whenever
// progress is passed on (so every IndexChanged event finds them committed), before a batch, once the
// first of them is kCommitInterval old, and by finish_scan_writes at the end of the run. One commit
// per item would rewrite the same index pages thousands of times; a transaction kept open across the
// run's walks would hold the index's write lock while a single large folder is listed. A batch is
// written in transactions of at most kCommitInterval. Before each transaction it begins, the writer
// lets the other writers of the index's turns that wait for the lock go first, so that a controller
// write waits about one transaction at most.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "index/index.hpp"
#include "index/row_encoder.hpp"
#include "index/sqlite_db.hpp"
#include "records/error.hpp"
#include "scanner/refresh_events.hpp"

namespace larkspan::scanner {

inline constexpr std::chrono::milliseconds kProgressInterval{200};
// The longest the writer keeps its item writes uncommitted, and with them the write lock.
inline constexpr std::chrono::milliseconds kCommitInterval{100};
// The longest the writer waits for waiting writers to have taken the lock before it begins anyway.
inline constexpr std::chrono::milliseconds kLetInLimit{250};

struct ScanWriter {
  using Clock = std::chrono::steady_clock;

  ScanWriter(index::Index& index, bool full, int64_t generation, RefreshEventSink events, std::atomic<bool>& cancel)
      : full(full), index(index), generation(generation), events(std::move(events)), cancel(cancel) {}

  std::optional<Error> first_error;
  bool full;
  index::Index& index;
  int64_t generation;
  RefreshEventSink events;
  // One second back, so that the first progress message of a run is never held back.
  Clock::time_point last_progress = Clock::now() - std::chrono::seconds(1);
  std::atomic<bool>& cancel;
  // The item writes not yet written, in order, and when the first of them came.
  struct PendingWrite {
    records::Item item;
    // Written with the size the index holds for it (worlds, versions and instances of the first pass).
    bool keep_size = false;
    // The row's values, made when the write came (for writes that do not keep a size).
    std::optional<index::EncodedRow> row;
  };
  std::vector<PendingWrite> pending;
  Clock::time_point pending_since;
  // Whether the writer has a transaction open, and so holds the write lock (only while it writes).
  bool in_transaction = false;
  // The clock the writer reads; tests step it by hand.
  std::function<Clock::time_point()> clock = [] { return Clock::now(); };
};

// Applies one message (taken over). Failures are kept in the writer.
void apply_scan_message(ScanWriter& writer, ScanMessage message);
// The same with the clock reading given (progress throttling).
void apply_scan_message_at(ScanWriter& writer, ScanMessage message, ScanWriter::Clock::time_point now);
// Writes the pending item writes once the first of them is kCommitInterval old. Stretches of a run
// that write nothing for long (a size walk, waiting for the metadata workers) call it as they go, so
// that what they found before reaches the index in time. A failure becomes the writer's first error.
void commit_due_writes(ScanWriter& writer);
// Writes the item writes still pending. A failure becomes the writer's first error (unless one is
// already kept) and is returned; after an earlier failure, what was written before it is still kept.
Status finish_scan_writes(ScanWriter& writer);

}  // namespace larkspan::scanner
