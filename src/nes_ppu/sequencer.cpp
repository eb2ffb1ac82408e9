#include "nes_ppu/sequencer.h"

#include "input/joypad.h"
#include "nes/areas.h"
#include "nes/hooks.h"
#include "nes/machine.h"
#include "nes_ppu/frame_buffer.h"
#include "nes_ppu/ppu.h"
#include "nes_ppu/render.h"
#include "nes_ppu/sequencer_inline.h"
#include "nes_ppu/state.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "snd/console_sound.h"
#include "snd/sound.h"
#include "Vc6502/cpu.h"

namespace nes_ppu {

namespace {

// A frame lasts 29,780.5 CPU cycles of 1/1,789,773 s: 59,561 ticks of
// 1/3,579,546 s.
constexpr uint64_t FrameTicks = 59561;
constexpr uint64_t TicksPerSecond = 3579546;

void DispatchWaiting() {
  platform::Msg msg;
  while (platform::PeekMessage(msg)) {
    if (msg.Message == platform::MsgQuit) continue;
    platform::TranslateMessage(msg);
    nes::FrontEnd.Dispatch(msg);
  }
}

// Waits for the frame's deadline, handling messages meanwhile. A frame that
// is already late starts the schedule afresh from now: the frames after it
// follow at the normal rate, none of them hurried to make up the time.
// A command that stops the emulation ends the wait.
void WaitForDeadline() {
  uint64_t now = platform::MonotonicNanoseconds();
  if (PacedFrames == 0 || now >= NextDeadline()) {
    PaceStart = now;
    PacedFrames = 1;
    return;
  }
  const uint64_t deadline = NextDeadline();
  while (nes::Running && now < deadline) {
    platform::CurrentBackend().WaitEventsUntil(deadline);
    DispatchWaiting();
    now = platform::MonotonicNanoseconds();
  }
  ++PacedFrames;
}

}  // namespace

uint64_t PaceOffset(uint64_t frames) {
  return static_cast<uint64_t>(static_cast<unsigned __int128>(frames) * FrameTicks * 1000000000u / TicksPerSecond);
}

uint64_t NextDeadline() { return PaceStart + PaceOffset(PacedFrames); }

void ResetFrameSkip() {
  FrameSkip = DrawEveryFrame ? 0 : 2;
  FrameSkipCounter = 0;
}

void PumpMessages() {
  DispatchWaiting();
  if (!RealTime) return;
  if (FastForward) {
    PacedFrames = 0;  // the schedule starts afresh after fast-forward
    return;
  }
  WaitForDeadline();
}

uint8_t ScanlineStep() {
  BeginLine();
  uint8_t result = Vc6502::IntNone;
  if (Scanline == 0) {
    PpuRegisters[PpuStatus] &= StatusVblank;
    BandStart = 0;
    SpriteZeroLine = nes::SpriteMemory[0] + 8;
    if (FastForward) {
      // This frame is drawn only when the picture is due again.
      const uint64_t now = platform::MonotonicNanoseconds();
      const bool due = now - LastPicture >= PictureInterval;
      if (due) LastPicture = now;
      FrameSkipCounter = due ? 0 : 1;
    }
  } else if (Scanline == LastDrawnLine) {
    if (FrameSkipCounter != 0) {
      --FrameSkipCounter;
    } else {
      DrawBand(BandStart, LastDrawnLine, false);
      BandStart = LastDrawnLine + 1;
      FrameSkipCounter = FrameSkip;
      PresentFrame();
    }
  }
  if (Scanline <= LastDrawnLine) {
    if (ScrollChanged) {
      // On line 238 the frame's drawing is over: a band drawn here, as the
      // skipped frames end, has none after it.
      if (FrameSkipCounter == 0) DrawBand(BandStart, Scanline - 1, Scanline < LastDrawnLine);
      ScrollX = PendingScrollX;
      ScrollY = PendingScrollY;
      BandStart = Scanline;
      ScrollChanged = 0;
    }
    if ((PpuRegisters[PpuMask] & MaskShowSprites) && Scanline == SpriteZeroLine) {
      PpuRegisters[PpuStatus] |= StatusSpriteZeroHit;
      if (PpuRegisters[PpuControl] & ControlSpriteZeroNmi) result = Vc6502::IntNmi;
    }
  } else if (Scanline == VblankLine) {
    // Commands run in this pump and may stop or resume the emulation: how
    // Running, RunDepth and ResumedInPump meet is set out in docs/DESIGN.md
    // ("The run loop and who stops it").
    ++FrameNumber;
    input::PollJoypads();  // just before the pump: why, see input/joypad.h
    PpuRegisters[PpuStatus] = static_cast<uint8_t>((PpuRegisters[PpuStatus] & ~StatusSpriteZeroHit) | StatusVblank);
    if (PpuRegisters[PpuControl] & ControlVblankNmi) result = Vc6502::IntNmi;
    ResumedInPump = 0;
    PumpMessages();
    nes::FrontEnd.CountFrame();
    if (ResumedInPump) result = Vc6502::IntNone;
    ResumedInPump = 0;
    if (!nes::Running) result = Vc6502::IntStop;
  }
  return result;
}

}  // namespace nes_ppu
