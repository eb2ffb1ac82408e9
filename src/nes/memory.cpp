#include "nes/memory.h"

#include <cstring>

#include "input/joypad.h"
#include "nes_ppu/ppu.h"
#include "snd/sound.h"

namespace nes {

uint8_t IoRegisters[0x18];

namespace {
uint8_t NoCodePage[0x800];

struct FetchPagesStart {
  FetchPagesStart(const uint8_t** pages) {
    std::memset(NoCodePage, 0xFF, sizeof NoCodePage);
    for (int page = 0; page < 4; ++page) pages[page] = Biased(WorkRam, static_cast<uint16_t>(page << 11));
    for (int page = 4; page < 12; ++page) pages[page] = Biased(NoCodePage, static_cast<uint16_t>(page << 11));
  }
};
}  // namespace

const uint8_t* FetchPages[32];
static FetchPagesStart StartFetchPages(FetchPages);

void SetPrgWindow(int window, uint8_t* pointer) {
  PrgWindows[window] = pointer;
  if (window < 3 || window > 7) return;
  for (int page = 4 * window; page < 4 * window + 4; ++page) FetchPages[page] = pointer;
}

uint8_t IoRead(uint16_t address) {
  switch (address) {
    case 0x2002: return nes_ppu::ReadStatus();
    case 0x2007: return nes_ppu::ReadData();
    case 0x4014: return 0;
    case 0x4016: return input::ReadPad(0);
    case 0x4017: return input::ReadPad(1);
    default:
      if (address >= 0x4000 && address <= 0x4015) return IoRegisters[address - 0x4000];
      return 0xFF;
  }
}

void IoWrite(uint16_t address, uint8_t value) {
  switch (address) {
    case 0x2000: nes_ppu::PpuRegisters[nes_ppu::PpuControl] = value; return;
    case 0x2001: nes_ppu::PpuRegisters[nes_ppu::PpuMask] = value; return;
    case 0x2003: nes_ppu::PpuRegisters[nes_ppu::PpuSpriteAddress] = value; return;
    case 0x2004: nes_ppu::WriteSpriteData(value); return;
    case 0x2005: nes_ppu::WriteScroll(value); return;
    case 0x2006: nes_ppu::WriteAddress(value); return;
    case 0x2007: nes_ppu::WriteData(value); return;
    case 0x4014: nes_ppu::SpriteDma(value); return;
    case 0x4016:
      input::WriteStrobe(value);
      IoRegisters[0x16] = value;
      return;
    default:
      if ((address >= 0x4000 && address <= 0x4013) || address == 0x4015 || address == 0x4017) snd::SoundWrite(address, value);
      return;
  }
}

}  // namespace nes
