#include "platform/clock.h"

#include <time.h>

namespace platform {
namespace {
uint32_t (*ClockSource)() = nullptr;
}

uint32_t TimeGetTime() {
  if (ClockSource) return ClockSource();
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}

void SetClockSource(uint32_t (*source)()) { ClockSource = source; }

}  // namespace platform
