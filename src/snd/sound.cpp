#include "snd/sound.h"

#include "nes/memory.h"
#include "nes_ppu/sequencer.h"
#include "snd/console_sound.h"
#include "snd/midi_voices.h"
#include "snd/sound_inline.h"
#include "snd/state.h"

namespace snd {

SoundState State;
const int LengthTable[16] = {5, 10, 20, 40, 80, 30, 7, 14, 8, 12, 24, 48, 96, 36, 8, 16};

namespace {

// The console's CPU clock of 1,789,773 Hz divided by 16, rounded down: a
// channel's frequency is this divided by its period + 1.
constexpr int ToneClock = 111860;

// Bits of a channel's control register and of its length write.
constexpr uint8_t ControlLengthOn = 0x20;  // the length write loads the counter
constexpr uint8_t LengthDirect = 0x08;     // the length is bits 4-7 themselves, not a table entry

uint8_t& Status() { return nes::IoRegisters[0x15]; }

void LengthWrite(int channel, uint8_t value) {
  uint8_t control = nes::IoRegisters[4 * channel];
  int length = 0;
  if (control & ControlLengthOn) {
    Status() |= static_cast<uint8_t>(1 << channel);
    if (value & LengthDirect) {
      length = value >> 4;
      if (length == 0) length = 128;
    } else {
      length = LengthTable[value >> 4];
    }
  }
  LengthCounters[channel] = static_cast<uint8_t>(length);
  int period = (value & 7) * 256 + nes::IoRegisters[4 * channel + 2];
  SoundSetFrequency(channel, ToneClock / (period + 1));
}

}  // namespace

void SoundWrite(uint16_t address, uint8_t value) {
  StoreSoundRegister(address, value);
  if (address > 0x400F) return;
  int channel = (address - 0x4000) / 4;
  switch (address & 3) {
    case 1: SoundSetVolume(channel, (value & 7) * 32); break;
    case 3: LengthWrite(channel, value); break;
    default: break;
  }
}

void CountLengths() {
  LengthDivider = nes_ppu::FrameLines;
  for (int c = 0; c < 4; ++c) {
    if (LengthCounters[c] != 0 && --LengthCounters[c] == 0) Status() ^= static_cast<uint8_t>(1 << c);
  }
}

}  // namespace snd
