// The 32-bit millisecond clock; it wraps like any 32-bit tick count.
#pragma once
#include <cstdint>

namespace platform {

uint32_t TimeGetTime();
// Tests replace the clock; nullptr restores the system clock.
void SetClockSource(uint32_t (*source)());

// A monotonic clock in nanoseconds (CLOCK_MONOTONIC), for waiting until a
// deadline. Tests replace it; nullptr restores the system clock.
uint64_t MonotonicNanoseconds();
void SetMonotonicSource(uint64_t (*source)());

}  // namespace platform
