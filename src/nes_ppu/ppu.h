// Picture registers $2000-$2007, sprite DMA and video memory.
#pragma once
#include <cstdint>

#include "nes/machine.h"

namespace nes_ppu {

extern uint8_t PpuRegisters[4];  // control, mask, status, sprite-memory address
extern uint16_t VramAddress;
extern uint8_t VramFirstRead;
extern uint8_t ScrollToggle;
extern uint8_t PendingScrollX;
extern uint8_t PendingScrollY;
extern uint8_t ScrollX;
extern uint8_t ScrollY;
extern uint8_t ScrollChanged;

// The 32 palette entries, PPU $3F00-$3F1F of VideoMemory.
inline uint8_t* const PaletteRam = nes::VideoMemory + 0x3F00;

uint8_t ReadStatus();               // $2002
void WriteSpriteData(uint8_t value);   // $2004
void WriteScroll(uint8_t value);       // $2005
void WriteAddress(uint8_t value);      // $2006
void WriteData(uint8_t value);         // $2007
uint8_t ReadData();                    // $2007
void SpriteDma(uint8_t page);          // $4014

}  // namespace nes_ppu
