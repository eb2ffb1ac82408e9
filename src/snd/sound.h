// Sound registers $4000-$4017 and the four length counters.
#pragma once
#include <cstdint>

namespace snd {

extern const int LengthTable[16];

void SoundWrite(uint16_t address, uint8_t value);
// StoreSoundRegister, the part of it that every register has, is inline
// in snd/sound_inline.h.
constexpr bool StoresOnly(uint16_t address) { return address > 0x400F || (address & 1) == 0; }
// Runs on every scanline; the counters count once in a frame's lines
// (nes_ppu::FrameLines of them).
void CountLengths();
// (LengthCounterStep, inline in snd/sound_inline.h.)

}  // namespace snd
