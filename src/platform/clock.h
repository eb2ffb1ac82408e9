// The 32-bit millisecond clock; it wraps like any 32-bit tick count.
#pragma once
#include <cstdint>

namespace platform {

uint32_t TimeGetTime();
// Tests replace the clock; nullptr restores the system clock.
void SetClockSource(uint32_t (*source)());

}  // namespace platform
