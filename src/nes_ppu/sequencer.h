// The per-scanline frame step: 244 lines, bands, vertical blank, NMI,
// the sprite-0 line, frame skipping, joypad poll and the message pump.
#pragma once
#include <cstdint>

namespace nes_ppu {

// The lines of a frame: 0-238 are drawn (the last band closes on 238),
// vertical blank begins on 240, and 239-243 do nothing more than every line.
constexpr int FrameLines = 244;
constexpr int LastDrawnLine = 238;
constexpr int VblankLine = 240;

// The sequencer's state (Scanline, FrameNumber, play mode's pacing) is in
// nes_ppu/state.h.
//
// Nanoseconds from the schedule's start to the end of its frame n.
uint64_t PaceOffset(uint64_t frames);
uint64_t NextDeadline();

// The least time between two pictures drawn during fast-forward.
constexpr uint64_t PictureInterval = 1000000000u / 60;  // nanoseconds

// The sequencer's part of a console reset (nes::ResetMachine): one frame
// drawn in three (FrameSkip 2; every frame with DrawEveryFrame), the next
// frame drawn.
void ResetFrameSkip();

uint8_t ScanlineStep();

// Lines on which the step does nothing but count: BeginLine,
// QuietLinesAhead and QuietLine, inline in nes_ppu/sequencer_inline.h.
// Takes and dispatches every waiting message; in play mode it then goes on
// dispatching what arrives until the frame's deadline.
void PumpMessages();

}  // namespace nes_ppu
