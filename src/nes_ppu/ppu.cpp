/*
 * Carries out CPU accesses to sprite and video memory, stepping the address registers and
 * reporting the pattern and sprite changes that the renderers' caches depend on.
 */
#include "nes_ppu/ppu.h"

#include <cstring>

#include "nes/areas.h"
#include "nes/bank_windows.h"
#include "nes/rom.h"
#include "nes_ppu/render.h"
#include "nes_ppu/state.h"

namespace nes_ppu {

PpuState State;

namespace {
uint16_t Step() { return (PpuRegisters[PpuControl] & ControlStep32) ? 32 : 1; }
}  // namespace

void WriteSpriteData(uint8_t value) {
  nes::SpriteMemory[PpuRegisters[PpuSpriteAddress]] = value;
  SpritesChanged();
  PpuRegisters[PpuSpriteAddress] = static_cast<uint8_t>(PpuRegisters[PpuSpriteAddress] + 1);
}

void WriteData(uint8_t value) {
  VramAddress &= 0x3FFF;
  uint8_t* vram = nes::VideoMemory;
  vram[VramAddress] = value;
  if (VramAddress < 0x2000) PatternsChanged();
  // The renderers read nametables without mirroring, so both copies are stored: with MirrorOffset
  // $0400, a write to $2005 also lands at $2405.
  if ((VramAddress & 0x3000) == 0x2000) vram[(VramAddress ^ nes::MirrorOffset) & 0x2FFF] = value;
  // Background tiles take colour 0 from their own palette's entry, so all eight copies must match.
  if (VramAddress == 0x3F00 || VramAddress == 0x3F10) {
    for (int entry = 0; entry < 32; entry += 4) PaletteRam[entry] = value;
  }
  VramAddress = static_cast<uint16_t>(VramAddress + Step());
  VramFirstRead = 0;
}

uint8_t ReadData() {
  if (VramFirstRead) {
    VramFirstRead = 0;
    return 0xFF;
  }
  VramAddress &= 0x3FFF;
  uint8_t result = VramAddress < 0x2000 ? nes::ChrWindows[VramAddress >> 10][VramAddress] : nes::VideoMemory[VramAddress];
  VramAddress = static_cast<uint16_t>(VramAddress + Step());
  return result;
}

void SpriteDma(uint8_t page) {
  const uint8_t* source;
  if (page < 0x80) {
    source = nes::WorkRam + (page & 7) * 256;
  } else {
    uint16_t base = static_cast<uint16_t>(page << 8);
    // Window pointers are indexed by the full CPU address: page $C1 reads window 6 from $C100.
    source = nes::PrgWindows[page >> 5] + base;
  }
  std::memcpy(nes::SpriteMemory, source, 256);
  SpritesChanged();
}

}  // namespace nes_ppu
