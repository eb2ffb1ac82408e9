#include "nes_ppu/sequencer.h"

#include "input/joypad.h"
#include "main/debugwindow.h"
#include "main/front.h"
#include "nes/machine.h"
#include "nes_ppu/palette.h"
#include "nes_ppu/ppu.h"
#include "nes_ppu/render.h"
#include "platform/window.h"
#include "snd/sound.h"
#include "Vc6502/cpu.h"

namespace nes_ppu {

int Scanline = 0;
int BandStart = 0;
int FrameSkip = 0;
int FrameSkipCounter = 0;
int SpriteZeroLine = 0;
uint64_t FrameNumber = 0;
uint8_t ResumedInPump = 0;

void PumpMessages() {
  platform::Msg msg;
  while (platform::PeekMessage(msg)) {
    if (msg.Message == platform::MsgQuit) continue;
    platform::TranslateMessage(msg);
    front::DispatchGuarded(msg);
  }
}

uint8_t ScanlineStep() {
  Scanline = (Scanline + 1) % 244;
  uint8_t result = Vc6502::IntNone;
  snd::LengthCounterStep();
  if (Scanline == 0) {
    PpuRegisters[2] &= 0x80;
    BandStart = 0;
    SpriteZeroLine = nes::SpriteMemory[0] + 8;
  } else if (Scanline == 238) {
    if (FrameSkipCounter != 0) {
      --FrameSkipCounter;
    } else {
      RenderBand(BandStart, 238);
      BandStart = 239;
      FrameSkipCounter = FrameSkip;
      PresentFrame();
    }
  }
  if (Scanline <= 238) {
    if (ScrollChanged) {
      if (FrameSkipCounter == 0) RenderBand(BandStart, Scanline - 1);
      ScrollX = PendingScrollX;
      ScrollY = PendingScrollY;
      BandStart = Scanline;
      ScrollChanged = 0;
    }
    if ((PpuRegisters[1] & 0x10) && Scanline == SpriteZeroLine) {
      PpuRegisters[2] |= 0x40;
      if (PpuRegisters[0] & 0x40) result = Vc6502::IntNmi;
    }
  } else if (Scanline == 240) {
    ++FrameNumber;
    input::PollJoypads();
    PpuRegisters[2] = static_cast<uint8_t>((PpuRegisters[2] & 0xBF) | 0x80);
    if (PpuRegisters[0] & 0x80) result = Vc6502::IntNmi;
    ResumedInPump = 0;
    PumpMessages();
    front::CountFrame();
    if (ResumedInPump) result = Vc6502::IntNone;
    ResumedInPump = 0;
    if (!nes::Running) result = Vc6502::IntStop;
  }
  return result;
}

}  // namespace nes_ppu
