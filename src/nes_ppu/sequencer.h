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
// Set by a command handled in line 240's message pump that let the active
// run loop go on after stopping it (reset, resume, speed change, a dialog
// closed): the emulation then continues from the CPU state the command left,
// without the interrupt the line had decided before the pump.
extern uint8_t ResumedInPump;

uint8_t ScanlineStep();
void PumpMessages();

}  // namespace nes_ppu
