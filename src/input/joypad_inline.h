// The joypads' read, inline for the run loops: $4016 and $4017 take it
// without a call.
#pragma once
#include <cstdint>

#include "input/joypad.h"
#include "input/state.h"

namespace input {

// $4016 / $4017 read: the pad's next serial bit.
inline uint8_t ReadPad(int pad) {
  const uint8_t bit = (PadState[pad] >> PadShift[pad]) & 1;
  PadShift[pad] = (PadShift[pad] + 1) & 7;
  return bit;
}

}  // namespace input
