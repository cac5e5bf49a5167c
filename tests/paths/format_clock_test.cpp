/*
 * Pins down the text of format::size_text and the conversions in clock. Sizes are divided by
 * powers of 1024 and shown with one decimal. The clock functions cut times to whole milliseconds
 * and treat times before 1970 in two ways: ms_from_clock gives 0, the file time functions give no
 * value.
 */
#include <chrono>
#include <clocale>

#include <gtest/gtest.h>

#include "paths/clock.hpp"
#include "paths/format.hpp"

namespace larkspan {
namespace {

TEST(SizeText, UnitsDecimalsAndTies) {
  struct Case {
    std::optional<uint64_t> size;
    // False puts "≥" before the number; it has no effect when the size is absent.
    bool complete;
    std::string text;
  };
  constexpr uint64_t KiB = 1024;
  // TiB is the largest unit, so 2^50 bytes print as 1024.0 TiB and UINT64_MAX as 2^64 / 2^40 =
  // 16777216.0 TiB.
  const Case cases[] = {
      {std::nullopt, true, "待统计"},
      {std::nullopt, false, "待统计"},
      {0, true, "0.0 B"},
      {1023, true, "1023.0 B"},
      {1024, true, "1.0 KiB"},
      {1536, false, "\u2265 1.5 KiB"},
      {1280, true, "1.2 KiB"},               // 1.25: an exact tie goes to the even digit
      {1792, true, "1.8 KiB"},               // 1.75: tie to even, upwards this time
      {1024 * KiB - 1, true, "1024.0 KiB"},  // rounds up but stays in its unit
      {5 * KiB * KiB + 1, true, "5.0 MiB"},
      {3 * KiB * KiB * KiB, false, "\u2265 3.0 GiB"},
      {KiB * KiB * KiB * KiB, true, "1.0 TiB"},
      {KiB * KiB * KiB * KiB * KiB, true, "1024.0 TiB"},
      {UINT64_MAX, true, "16777216.0 TiB"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format::size_text(c.size, c.complete), c.text) << (c.size ? *c.size : 0);
  }
}

TEST(SizeText, DecimalPointDoesNotFollowTheLocale) {
  const char* chosen = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  if (chosen == nullptr) chosen = std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
  if (chosen == nullptr) GTEST_SKIP() << "no locale with a decimal comma installed";
  const std::string text = format::size_text(1536, true);
  // The locale belongs to the whole process, so it is reset before the check and cannot affect
  // later tests.
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(text, "1.5 KiB");
}

TEST(Clock, NowIsTheSystemTimeInWholeMilliseconds) {
  const auto ms = [](std::chrono::system_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
  };
  const int64_t before = ms(std::chrono::system_clock::now());
  const int64_t now = clock::now_ms();
  const int64_t after = ms(std::chrono::system_clock::now());
  // Cutting to milliseconds keeps the order of the readings, so the value must lie between its
  // neighbours, equality included.
  EXPECT_LE(before, now);
  EXPECT_LE(now, after);
}

TEST(Clock, TimesBefore1970) {
  EXPECT_EQ(clock::ms_from_clock({-1, 0}), 0);
  // 1.000999999 s is cut to 1000 ms, not rounded to 1001.
  EXPECT_EQ(clock::ms_from_clock({1, 999999}), 1000);
  EXPECT_EQ(clock::file_time_ms({-1, 0}), std::nullopt);
  EXPECT_EQ(clock::file_time_ms({1234, 567890123}), std::optional<int64_t>(1234567));
  struct stat st {};
  st.st_mtim = {-10, 0};
  EXPECT_EQ(clock::mtime_ms(st), std::nullopt);
  st.st_mtim = {10, 1000000};
  // 10 s are 10000 ms, and 1000000 ns add 1.
  EXPECT_EQ(clock::mtime_ms(st), std::optional<int64_t>(10001));
}

}  // namespace
}  // namespace larkspan
