// The per-scanline frame step: 244 lines, bands, vertical blank, NMI,
// the sprite-0 line, frame skipping, joypad poll and the message pump.
#pragma once
#include <algorithm>
#include <cstdint>

#include "nes_ppu/ppu.h"
#include "snd/console_sound.h"
#include "snd/sound.h"

namespace nes_ppu {

// The lines of a frame: 0-238 are drawn (the last band closes on 238),
// vertical blank begins on 240, and 239-243 do nothing more than every line.
constexpr int FrameLines = 244;
constexpr int LastDrawnLine = 238;
constexpr int VblankLine = 240;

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

// Play mode: when set, the frame's message pump waits for the frame's
// deadline, so that frames follow at the console's rate (1,789,773 Hz /
// 29,780.5 cycles per frame, about 60.0988 per second). Off unless the
// program is started in play mode.
extern bool RealTime;
// The schedule: when it last started afresh on the monotonic clock (at the
// first paced frame and after every late one), and the frames paced since;
// 0 frames: not started. The next frame's pump waits until NextDeadline().
extern uint64_t PaceStart;
extern uint64_t PacedFrames;
// Nanoseconds from the schedule's start to the end of its frame n.
uint64_t PaceOffset(uint64_t frames);
uint64_t NextDeadline();

// Play mode: every frame is drawn and presented (ResetFrameSkip sets
// FrameSkip to 0 instead of 2).
extern bool DrawEveryFrame;
// Fast-forward (play mode's Tab held): the frames run unpaced, and a frame
// is drawn and presented only when the last drawn one is at least
// PictureInterval old, so the picture changes at most 60 times a second.
// Once it ends the pacing starts afresh from the next frame, without making
// up the time.
extern bool FastForward;
constexpr uint64_t PictureInterval = 1000000000u / 60;  // nanoseconds
// When the last frame was drawn during fast-forward, on the monotonic clock.
extern uint64_t LastPicture;

// The sequencer's part of a console reset (nes::ResetMachine): one frame
// drawn in three (FrameSkip 2; every frame with DrawEveryFrame), the next
// frame drawn.
void ResetFrameSkip();

uint8_t ScanlineStep();

// Lines on which the step does nothing but count: no band ends, no flag is
// raised, the length counters do not count down, no frame begins or
// ends, no scroll change waits. On such a line ScanlineStep does what
// QuietLine does (BeginLine) and returns 0. QuietLinesAhead is the number
// of quiet lines from the next on, as long as nothing but the steps runs.
inline void BeginLine() {
  Scanline = Scanline >= FrameLines - 1 ? 0 : Scanline + 1;  // lines 0 to FrameLines - 1
  snd::LengthCounterStep();
  if (snd::ConsoleSound) snd::ConsoleLine(Scanline);
}
inline int QuietLinesAhead() {
  const int line = Scanline;
  int end = line < LastDrawnLine ? LastDrawnLine : (line < VblankLine ? VblankLine : FrameLines);
  if (line < LastDrawnLine) {
    if (ScrollChanged) return 0;
    if (SpriteZeroLine > line && SpriteZeroLine < end) end = SpriteZeroLine;
  }
  end = std::min(end, line + snd::LengthDivider);  // where the counters count
  return std::max(0, end - line - 1);
}
inline void QuietLine() { BeginLine(); }
// Takes and dispatches every waiting message; in play mode it then goes on
// dispatching what arrives until the frame's deadline.
void PumpMessages();

}  // namespace nes_ppu
