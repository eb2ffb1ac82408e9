// The inline part of the sound registers that the run loops reach without
// a call: the store of a register byte and the length counters' step.
#pragma once
#include <cstdint>

#include "nes/io_registers.h"
#include "snd/console_sound.h"
#include "snd/sound.h"
#include "snd/state.h"

namespace snd {

// The part of SoundWrite that every register has: console sound hears the
// write, and the byte is stored. It is the whole of a write to $4000,
// $4002, $4004, $4006, $4008, $400A, $400C, $400E, $4010-$4013, $4015 and
// $4017 (StoresOnly).
inline void StoreSoundRegister(uint16_t address, uint8_t value) {
  if (ConsoleSound) ConsoleWrite(address, value);
  nes::IoRegister(address) = value;
}
inline void LengthCounterStep() {
  if (--LengthDivider > 0) return;
  CountLengths();
}

}  // namespace snd
