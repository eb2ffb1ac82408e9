// The launch time of a first-frame program: FARSK_LAUNCHED_NS (nanoseconds
// of the realtime clock, as `date +%s%N` prints them), set by the one who
// starts the program, or else the start of main.
#pragma once

#include <time.h>

#include <cstdint>
#include <cstdlib>

namespace bench {

inline uint64_t NowNs() {
  timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
}

inline uint64_t& Launched() {
  static uint64_t launched = 0;
  return launched;
}

// Called first thing in main.
inline void NoteLaunch() {
  const char* launched = std::getenv("FARSK_LAUNCHED_NS");
  Launched() = launched ? std::strtoull(launched, nullptr, 10) : NowNs();
}

inline double SinceLaunchMs() { return static_cast<double>(NowNs() - Launched()) / 1e6; }

}  // namespace bench
