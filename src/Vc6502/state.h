// The CPU's lasting state: its register record and the run loops' depth.
#pragma once
#include <cstdint>

#include "Vc6502/cpu.h"

namespace Vc6502 {

// The CPU's registers. While a run loop runs (CpuRun and CpuRunObserved are
// given this record), the registers live in a copy of the loop's own, and
// the record is stale in the middle of a slice: code that runs inside one
// (memory accesses, I/O ports, mapper writes) must neither read nor change
// it. The loop brings it up
// to date at the end of each slice, before the scanline step (whose message
// pump may run commands that reset the CPU or change its speed), and takes
// it back afterwards; CpuRunObserved also before each observer call.
//
// The CPU's lasting state; power-on values are the members' initializers.
struct CpuState {
  CpuRegisters Cpu{.A = 0, .P = 0, .X = 0, .Y = 0, .S = 0, .PC = 0, .CyclesPerLine = 100, .CycleBudget = 0};
  // Number of run loops now active (CpuRun and CpuRunObserved nest through
  // window-message dispatch).
  int RunDepth = 0;

  bool operator==(const CpuState&) const = default;
};
extern CpuState State;

inline constexpr auto& Cpu = State.Cpu;
inline constexpr auto& RunDepth = State.RunDepth;

}  // namespace Vc6502
