// The per-scanline frame step: 244 lines, bands, vertical blank, NMI,
// the sprite-0 line, frame skipping, joypad poll and the message pump.
#pragma once
#include <cstdint>

namespace nes_ppu {

extern int Scanline;
extern int BandStart;
extern int FrameSkip;
extern int FrameSkipCounter;
extern int SpriteZeroLine;
// Frames begun since the program started (counted at each line 240).
extern uint64_t FrameNumber;

uint8_t ScanlineStep();
void PumpMessages();

}  // namespace nes_ppu
