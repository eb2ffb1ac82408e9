// Picture registers $2000-$2007, sprite DMA and video memory.
#pragma once
#include <cstdint>

#include "nes/areas.h"
#include "nes_ppu/state.h"

namespace nes_ppu {

enum PpuRegister : int { PpuControl = 0, PpuMask = 1, PpuStatus = 2, PpuSpriteAddress = 3 };

// Control ($2000) bits.
constexpr uint8_t ControlNametable = 0x03;           // base nametable: $2000 + $400 x n
constexpr uint8_t ControlStep32 = 0x04;              // $2007 steps the address by 32 instead of 1
constexpr uint8_t ControlSpritePatterns = 0x08;      // 8x8 sprite patterns at $1000 instead of $0000
constexpr uint8_t ControlBackgroundPatterns = 0x10;  // background patterns at $1000 instead of $0000
constexpr uint8_t ControlTallSprites = 0x20;         // 8x16 sprites instead of 8x8
constexpr uint8_t ControlSpriteZeroNmi = 0x40;       // an NMI on the sprite-0 line
constexpr uint8_t ControlVblankNmi = 0x80;           // an NMI at vertical blank
// Mask ($2001) bits; no other bit has an effect.
constexpr uint8_t MaskShowBackground = 0x08;
constexpr uint8_t MaskShowSprites = 0x10;
// Status ($2002) bits, set by the frame step and cleared by a $2002 read.
constexpr uint8_t StatusSpriteZeroHit = 0x40;
constexpr uint8_t StatusVblank = 0x80;

// The 32 palette entries, PPU $3F00-$3F1F of VideoMemory.
inline uint8_t* const PaletteRam = nes::VideoMemory + 0x3F00;

// $2002: the status byte, then vertical blank and the sprite-0 flag cleared.
inline uint8_t ReadStatus() {
  const uint8_t status = PpuRegisters[PpuStatus];
  PpuRegisters[PpuStatus] &= static_cast<uint8_t>(~(StatusVblank | StatusSpriteZeroHit));
  return status;
}
void WriteSpriteData(uint8_t value);  // $2004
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
void WriteData(uint8_t value);  // $2007
uint8_t ReadData();                    // $2007
void SpriteDma(uint8_t page);          // $4014

}  // namespace nes_ppu
