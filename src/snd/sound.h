// Sound registers $4000-$4017 and the four length counters.
#pragma once
#include <cstdint>

namespace snd {

extern uint8_t LengthCounters[4];
extern int LengthDivider;
extern const int LengthTable[16];

void SoundWrite(uint16_t address, uint8_t value);
// Runs on every scanline; the counters count once in a frame's lines
// (nes_ppu::FrameLines of them).
void CountLengths();
inline void LengthCounterStep() {
  if (--LengthDivider > 0) return;
  CountLengths();
}

}  // namespace snd
