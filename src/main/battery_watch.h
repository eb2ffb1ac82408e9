// Play mode keeps a battery-backed game's RAM on the disk while the game
// runs: once the RAM has changed and then stayed as it is for two seconds,
// the battery file is written, so that a crash or a kill loses at most the
// last moments of play.
#pragma once
#include <cstdint>

namespace front {

// Looks at the RAM of the loaded cartridge (at most ten times a second,
// unless lookNow) and writes the battery file when it is due. Play mode
// calls it once per frame, and from the idle loop (looking at once) before
// it waits until BatteryDue.
void WatchBattery(bool lookNow = false);
// When the next write falls due on the monotonic clock, or 0 when none is.
uint64_t BatteryDue();
// Forgets what was watched (the program's start).
void ForgetBattery();

}  // namespace front
