#pragma once
// The refresh writer: applies every item write of a run on the run's own index connection and
// passes progress and issues on. After the first failed write it keeps the error, sets the cancel
// flag and drops everything that follows.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

#include "index/index.hpp"
#include "records/error.hpp"
#include "scanner/refresh_events.hpp"

namespace larkspan::scanner {

inline constexpr std::chrono::milliseconds kProgressInterval{200};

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
};

// Applies one message (taken over). Failures are kept in the writer.
void apply_scan_message(ScanWriter& writer, ScanMessage message);
// The same with the clock reading given (progress throttling).
void apply_scan_message_at(ScanWriter& writer, ScanMessage message, ScanWriter::Clock::time_point now);

}  // namespace larkspan::scanner
