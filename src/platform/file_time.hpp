#pragma once
// Conversions between the system's times and the program's milliseconds since 1970-01-01 UTC.

#include <cstdint>
#include <ctime>
#include <optional>

namespace larkspan::platform {

// A file time as whole milliseconds (truncated); a time before 1970 is absent.
std::optional<int64_t> file_time_ms(const struct timespec& time);

// A clock reading as whole milliseconds (truncated); a time before 1970 gives 0.
int64_t clock_time_ms(const struct timespec& time);

// The precise wall clock (CLOCK_REALTIME) as clock_time_ms gives it.
int64_t realtime_now_ms();

}  // namespace larkspan::platform
