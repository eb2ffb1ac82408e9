// The I/O register bytes: the last value written to each register
// $4000-$4017 (the CPU address space's, nes/memory.h).
#pragma once
#include <cstdint>

#include "nes/biased.h"

namespace nes {

// Zero at power-on.
struct IoState {
  uint8_t IoRegisters[0x18]{};

  bool operator==(const IoState&) const = default;
};
extern IoState Io;

inline constexpr auto& IoRegisters = Io.IoRegisters;

// The IoRegisters byte of a register $4000-$4017.
inline uint8_t& IoRegister(uint16_t address) { return Biased(IoRegisters, 0x4000)[address]; }

}  // namespace nes
