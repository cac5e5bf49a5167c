/*
 * Turns a seconds-and-nanoseconds time into whole milliseconds through one shared conversion, with
 * a time before 1970 absent for files and 0 for clocks.
 */
#include "platform/file_time.hpp"

#include <limits>

namespace larkspan::platform {

namespace {

// Whole milliseconds of a non-negative time, saturating rather than overflowing.
int64_t whole_ms(const struct timespec& time) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  const int64_t seconds = static_cast<int64_t>(time.tv_sec);
  if (seconds > kMax / 1000) return kMax;
  return seconds * 1000 + static_cast<int64_t>(time.tv_nsec) / 1000000;
}

// The nanoseconds count forward from the second, so half a second before 1970 is tv_sec -1 with
// tv_nsec 500000000, and the sign of the seconds decides alone.
bool before_1970(const struct timespec& time) { return time.tv_sec < 0; }

}  // namespace

std::optional<int64_t> file_time_ms(const struct timespec& time) {
  if (before_1970(time)) return std::nullopt;
  return whole_ms(time);
}

int64_t clock_time_ms(const struct timespec& time) { return before_1970(time) ? 0 : whole_ms(time); }

int64_t realtime_now_ms() {
  struct timespec now {};
  if (::clock_gettime(CLOCK_REALTIME, &now) != 0) return 0;
  return clock_time_ms(now);
}

}  // namespace larkspan::platform
