// The inline forms of the picture registers that the run loops reach
// without a call: the status read and the scroll and address writes.
#pragma once
#include <cstdint>

#include "nes_ppu/ppu.h"
#include "nes_ppu/state.h"

namespace nes_ppu {

// $2002: the status byte, then vertical blank and the sprite-0 flag cleared.
inline uint8_t ReadStatus() {
  const uint8_t status = PpuRegisters[PpuStatus];
  PpuRegisters[PpuStatus] &= static_cast<uint8_t>(~(StatusVblank | StatusSpriteZeroHit));
  return status;
}
// $2005: X, then Y (ignored above 239), for the next band.
inline void WriteScroll(uint8_t value) {
  if (ScrollToggle == 0) {
    PendingScrollX = value;
  } else if (value <= 239) {
    PendingScrollY = value;
  }
  ScrollToggle ^= 1;
  ScrollChanged = 1;
}
// $2006: the VRAM address, high byte then low byte.
inline void WriteAddress(uint8_t value) {
  VramAddress = static_cast<uint16_t>((VramAddress << 8) | value);
  VramFirstRead = 1;
}

}  // namespace nes_ppu
