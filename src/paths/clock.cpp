/*
 * Forwards each time conversion to the platform layer; file times stay optional, so callers must
 * handle an absent value apart from 0.
 */
#include "paths/clock.hpp"

#include "platform/file_time.hpp"

namespace larkspan::clock {

int64_t now_ms() { return platform::realtime_now_ms(); }

int64_t ms_from_clock(const struct timespec& time) { return platform::clock_time_ms(time); }

std::optional<int64_t> file_time_ms(const struct timespec& time) { return platform::file_time_ms(time); }

std::optional<int64_t> mtime_ms(const struct stat& st) { return platform::file_time_ms(st.st_mtim); }

}  // namespace larkspan::clock
