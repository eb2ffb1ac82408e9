// The inline part of the frame step: a line on which nothing happens but
// the count, which the run loops take without a call.
#pragma once
#include <algorithm>
#include <cstdint>

#include "nes_ppu/sequencer.h"
#include "nes_ppu/state.h"
#include "snd/console_sound.h"
#include "snd/sound_inline.h"
#include "snd/state.h"

namespace nes_ppu {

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
// Whether the next line is quiet (QuietLinesAhead() > 0), found without
// counting the lines ahead.
inline bool NextLineQuiet() {
  const int line = Scanline;
  const int next = line + 1;
  if (snd::LengthDivider <= 1) return false;
  if (line < LastDrawnLine) return next < LastDrawnLine && !ScrollChanged && SpriteZeroLine != next;
  return next < (line < VblankLine ? VblankLine : FrameLines);
}

}  // namespace nes_ppu
