// The machine's own state: the run flag and the I/O register bytes. The
// rest of the console's state has a header of its own: the memory areas
// (nes/areas.h), the bank windows (nes/bank_windows.h), the cartridge
// (nes/rom.h).
#pragma once
#include <cstdint>

#include "nes/biased.h"

namespace nes {

// Power-on values are the members' initializers.
struct MachineState {
  // 1 while the CPU run loop may go on; looked at once per frame.
  uint8_t Running = 0;
  // The last value written to each register $4000-$4017 (the CPU address
  // space's, nes/memory.h).
  uint8_t IoRegisters[0x18]{};

  bool operator==(const MachineState&) const = default;
};
extern MachineState State;

inline constexpr auto& Running = State.Running;
inline constexpr auto& IoRegisters = State.IoRegisters;

// The IoRegisters byte of a register $4000-$4017.
inline uint8_t& IoRegister(uint16_t address) { return Biased(IoRegisters, 0x4000)[address]; }

}  // namespace nes
