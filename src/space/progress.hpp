#pragma once
// Throttled progress reports of one storage analysis: at most one status every 250 ms.

#include <chrono>
#include <cstdint>

#include "space/space_events.hpp"

namespace larkspan::space {

struct SpaceProgress {
  using Clock = std::chrono::steady_clock;

  Clock::time_point last_report;
  SpaceEventSender sender;
  Clock::time_point start;
  uint64_t generation = 0;

  // Starts now, with the last report one second back so that the first report goes out at once.
  static SpaceProgress starting_now(SpaceEventSender sender, uint64_t generation);
};

inline constexpr std::chrono::milliseconds kSpaceProgressInterval{250};

void report_progress(SpaceProgress& progress, uint64_t files);
// The same with the clock reading given (the reading after the send is taken as the same instant).
void report_progress_at(SpaceProgress& progress, uint64_t files, SpaceProgress::Clock::time_point now);

}  // namespace larkspan::space
