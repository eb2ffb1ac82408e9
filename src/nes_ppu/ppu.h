// Picture registers $2000-$2007, sprite DMA and video memory.
#pragma once
#include <cstdint>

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

// The 32 palette entries (PaletteRam) are in nes/areas.h, with the
// video memory they are part of.

// ReadStatus ($2002), WriteScroll ($2005) and WriteAddress ($2006) are
// inline, in nes_ppu/ppu_inline.h.
void WriteSpriteData(uint8_t value);  // $2004
void WriteData(uint8_t value);  // $2007
uint8_t ReadData();                    // $2007
void SpriteDma(uint8_t page);          // $4014

}  // namespace nes_ppu
