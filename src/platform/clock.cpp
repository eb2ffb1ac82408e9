/*
 * Both clocks read CLOCK_MONOTONIC unless a replacement function is set, whose result is then
 * returned as it is.
 */
#include "platform/clock.h"

#include <time.h>

namespace platform {
namespace {
uint32_t (*ClockSource)() = nullptr;
uint64_t (*MonotonicSource)() = nullptr;
}  // namespace

uint32_t TimeGetTime() {
  if (ClockSource) return ClockSource();
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  // The cast keeps the low 32 bits, so 4294967296 ms, about 49.7 days, reads as 0 again; unsigned
  // subtraction still gives correct short intervals.
  return static_cast<uint32_t>(ms);
}

void SetClockSource(uint32_t (*source)()) { ClockSource = source; }

uint64_t MonotonicNanoseconds() {
  if (MonotonicSource) return MonotonicSource();
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

void SetMonotonicSource(uint64_t (*source)()) { MonotonicSource = source; }

}  // namespace platform
