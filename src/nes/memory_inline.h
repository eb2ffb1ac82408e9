// The inline forms of the CPU address space's accesses, for the run loops
// and the few files whose accesses are hot: every module's state that an
// access reaches is seen here, so only the files that include this header
// are built again when one of them changes. Everything else calls the
// out-of-line CpuRead and CpuWrite of nes/memory.h.
#pragma once
#include <cstdint>

#include "input/joypad_inline.h"
#include "nes/areas.h"
#include "nes/bank_windows.h"
#include "nes/io_registers.h"
#include "nes/memory.h"
#include "nes_mmc/state.h"
#include "nes_ppu/ppu_inline.h"
#include "snd/sound_inline.h"

namespace nes {

// An access through the port's path of its own (PathsAt); false (and nothing done)
// when it has none and the access goes through its Read or Write.
__attribute__((always_inline)) inline bool ReadByPath(ReadPath path, uint16_t address, uint8_t& value) {
  switch (path) {
    case ReadPath::Status: value = nes_ppu::ReadStatus(); return true;
    case ReadPath::Register: value = IoRegister(address); return true;
    case ReadPath::PadOne: value = input::ReadPad(0); return true;
    case ReadPath::PadTwo: value = input::ReadPad(1); return true;
    case ReadPath::Call: break;
  }
  return false;
}
__attribute__((always_inline)) inline bool WriteByPath(WritePath path, uint16_t address, uint8_t value) {
  switch (path) {
    case WritePath::Scroll: nes_ppu::WriteScroll(value); return true;
    case WritePath::VramAddress: nes_ppu::WriteAddress(value); return true;
    case WritePath::VramData: nes_ppu::WriteData(value); return true;
    case WritePath::SoundStore: snd::StoreSoundRegister(address, value); return true;
    case WritePath::Call: break;
  }
  return false;
}

__attribute__((always_inline)) inline uint8_t IoRead(uint16_t address) {
  uint8_t value;
  if (ReadByPath(PathsAt(address).Reads, address, value)) return value;
  return PortAt(address).Read(address);
}
__attribute__((always_inline)) inline void IoWrite(uint16_t address, uint8_t value) {
  if (!WriteByPath(PathsAt(address).Writes, address, value)) PortAt(address).Write(address, value);
}

// The inline CpuRead and CpuWrite, which the out-of-line ones of
// nes/memory.h call.
namespace fast {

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

}  // namespace fast

}  // namespace nes
