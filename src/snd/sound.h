// Sound registers $4000-$4017 and the four length counters.
#pragma once
#include <cstdint>

#include "nes/io_registers.h"
#include "snd/console_sound.h"
#include "snd/state.h"

namespace snd {

extern const int LengthTable[16];

void SoundWrite(uint16_t address, uint8_t value);
// The part of SoundWrite that every register has: console sound hears the
// write, and the byte is stored. It is the whole of a write to $4000,
// $4002, $4004, $4006, $4008, $400A, $400C, $400E, $4010-$4013, $4015 and
// $4017 (StoresOnly).
inline void StoreSoundRegister(uint16_t address, uint8_t value) {
  if (ConsoleSound) ConsoleWrite(address, value);
  nes::IoRegister(address) = value;
}
constexpr bool StoresOnly(uint16_t address) { return address > 0x400F || (address & 1) == 0; }
// Runs on every scanline; the counters count once in a frame's lines
// (nes_ppu::FrameLines of them).
void CountLengths();
inline void LengthCounterStep() {
  if (--LengthDivider > 0) return;
  CountLengths();
}

}  // namespace snd
