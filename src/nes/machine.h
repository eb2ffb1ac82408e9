// The machine's own state: the run flag. The rest of the console's state
// has a header of its own: the memory areas (nes/areas.h), the bank windows
// (nes/bank_windows.h), the cartridge (nes/rom.h), the I/O register bytes
// (nes/io_registers.h).
#pragma once
#include <cstdint>

namespace nes {

// Power-on values are the members' initializers.
struct MachineState {
  // 1 while the CPU run loop may go on; looked at once per frame.
  uint8_t Running = 0;

  bool operator==(const MachineState&) const = default;
};
extern MachineState State;

inline constexpr auto& Running = State.Running;

}  // namespace nes
