// The CPU address space: every access of the 6502 goes through these.
#pragma once
#include <cstdint>

#include "nes/machine.h"
#include "nes_mmc/mapper.h"

namespace nes {

// The last value written to each register $4000-$4017.
extern uint8_t IoRegisters[0x18];

uint8_t IoRead(uint16_t address);
void IoWrite(uint16_t address, uint8_t value);

// Decoded data read.
__attribute__((always_inline)) inline uint8_t CpuRead(uint16_t address) {
  switch (address >> 13) {
    case 0: return WorkRam[address & 0x07FF];
    case 1:
    case 2: return IoRead(address);
    case 3: return SaveRam[address & 0x1FFF];
    default: return PrgWindows[address >> 13][address];
  }
}

// Decoded write; writes to $8000-$FFFF go to the mapper only.
__attribute__((always_inline)) inline void CpuWrite(uint16_t address, uint8_t value) {
  switch (address >> 13) {
    case 0: WorkRam[address & 0x07FF] = value; return;
    case 1:
    case 2: IoWrite(address, value); return;
    case 3: SaveRam[address & 0x1FFF] = value; return;
    default: nes_mmc::MapperWrite(address, value); return;
  }
}

// The program-stream read: no I/O side effects. Program code does not run
// from $2000-$5FFF; there it reads $FF.
__attribute__((always_inline)) inline uint8_t CpuFetch(uint16_t address) {
  unsigned a = address;
  if (a >= 0x6000) [[likely]] return PrgWindows[a >> 13][a];
  if (a < 0x2000) return WorkRam[a & 0x07FF];
  return 0xFF;
}

}  // namespace nes
