// Wait loops charged at once. A program that waits for the next frame or
// for the sprite-0 flag spends most of its slices going round a loop of a
// few instructions that changes nothing; the run loop recognises such a
// loop at the start of a slice and charges the iterations the slice would
// spend on it in one step.
#pragma once
#include <cstdint>

#include "Vc6502/cpu.h"

namespace Vc6502 {

// Runs the instructions at cpu.PC on trial (at most WaitLoopLength of them),
// looking for a return to cpu.PC with the registers and the machine exactly
// as they are now. Stores to work RAM and cartridge RAM, reads of $2002 and
// the joypad ports and the joypad strobe are allowed on trial and undone;
// any other store or I/O access ends the trial. When the machine comes back
// to where it started, every further iteration repeats the first one, so
// the iterations the budget pays for in full, except the last one that
// would begin with no more than one iteration's cycles left, are charged at
// once: the slice then ends on the same instruction, with the same
// registers and budget, as if they had run. Returns whether it charged
// anything; the machine is otherwise unchanged either way.
constexpr int WaitLoopLength = 8;
bool SkipWaitLoop(CpuRegisters& cpu);

// How often the threaded run loop probes: at every slice start while
// probes find a wait loop; after a miss it lets a growing number of slices
// pass (up to MaxDelay), so that a program busy with real work pays for
// few probes.
struct WaitLoopPacer {
  static constexpr int MaxDelay = 31;
  int Delay = 0;
  int Backoff = 0;
  int SelfJump = -1;  // where the JMP handler last charged a jump to itself
  void SliceStart(CpuRegisters& cpu) {
    if (Delay > 0) {
      --Delay;
      return;
    }
    // A jump to itself is charged by the run loop's own JMP handler, more
    // cheaply than a probe could. (Should the code there have changed, the
    // only loss is a probe not made.)
    if (cpu.PC == SelfJump) return;
    if (SkipWaitLoop(cpu)) {
      Backoff = 0;
    } else {
      Backoff = Backoff * 2 + 1;
      if (Backoff > MaxDelay) Backoff = MaxDelay;
      Delay = Backoff;
    }
  }
};

}  // namespace Vc6502
