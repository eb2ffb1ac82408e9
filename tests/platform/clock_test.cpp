// The program's two clocks run at the rate of the system's monotonic clock:
// the millisecond clock of the frame-rate line and the nanosecond clock of
// play-mode pacing.
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using Steady = std::chrono::steady_clock;

double MillisecondsBetween(Steady::time_point a, Steady::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// Each clock is read on both sides of the system clock's readings, so that
// however the test is interrupted, the interval it measures lies between
// the inner and the outer pair of its own readings.
TEST(Clocks, RunAtTheRateOfTheMonotonicClock) {
  const uint32_t msBefore0 = platform::TimeGetTime();
  const uint64_t nsBefore0 = platform::MonotonicNanoseconds();
  const Steady::time_point start = Steady::now();
  const uint32_t msBefore1 = platform::TimeGetTime();
  const uint64_t nsBefore1 = platform::MonotonicNanoseconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  const uint32_t msAfter0 = platform::TimeGetTime();
  const uint64_t nsAfter0 = platform::MonotonicNanoseconds();
  const Steady::time_point end = Steady::now();
  const uint32_t msAfter1 = platform::TimeGetTime();
  const uint64_t nsAfter1 = platform::MonotonicNanoseconds();
  const double elapsed = MillisecondsBetween(start, end);
  // Whole milliseconds: one more or less at either end.
  EXPECT_LE(static_cast<double>(msAfter0 - msBefore1), elapsed + 1);
  EXPECT_GE(static_cast<double>(msAfter1 - msBefore0), elapsed - 1);
  EXPECT_LE(static_cast<double>(nsAfter0 - nsBefore1) / 1e6, elapsed + 0.01);
  EXPECT_GE(static_cast<double>(nsAfter1 - nsBefore0) / 1e6, elapsed - 0.01);
}

}  // namespace
