#pragma once
// Times as signed milliseconds since 1970-01-01 00:00:00 UTC.

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <optional>

namespace larkspan::clock {

// The precise current time, whole milliseconds (truncated); 0 when the system clock is before 1970.
int64_t now_ms();

// A clock reading as now_ms gives it (0 before 1970).
int64_t ms_from_clock(const struct timespec& time);

// A file time in milliseconds; absent for a time before 1970.
std::optional<int64_t> file_time_ms(const struct timespec& time);

// The modification time of a stat record; absent before 1970.
std::optional<int64_t> mtime_ms(const struct stat& st);

}  // namespace larkspan::clock
