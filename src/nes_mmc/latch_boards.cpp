// Mappers 9 (MMC2, "mmc9" in the messages) and 10 (MMC4): two CHR registers
// per 4 KB pattern table, of which a latch puts one in force. The latches
// never change while a cartridge runs.
#include <string>

#include "nes/hooks.h"
#include "nes/rom.h"
#include "nes_mmc/boards.h"
#include "nes_mmc/state.h"

namespace nes_mmc {

void Mapper9Init() {
  Mapper9Latch[0] = 1;
  Mapper9Latch[1] = 1;
  MapPrg16K(0x8000, static_cast<uint8_t>(nes::PrgCount - 2));
  MapPrg16K(0xC000, static_cast<uint8_t>(nes::PrgCount - 1));
  MapPrg8K(0x8000, 0);
  nes::FrontEnd.ShowDebugLine("mmc9 init", 3);
}

void Mapper9Write(uint16_t address, uint8_t value) {
  switch (address >> 12) {
    case 0xA: MapPrg8K(0x8000, value); break;
    case 0xB:
      if (Mapper9Latch[0] == 0) MapChr4K(0x0000, value);
      break;
    case 0xC:
      if (Mapper9Latch[0] == 1) MapChr4K(0x0000, value);
      break;
    case 0xD:
      if (Mapper9Latch[1] == 0) MapChr4K(0x1000, value);
      break;
    case 0xE:
      if (Mapper9Latch[1] == 1) MapChr4K(0x1000, value);
      break;
    case 0xF:
      SetMirroring(value & 1);
      nes::FrontEnd.ShowDebugLine("Mirror set at mmc9 (" + std::to_string(value & 1) + ")", 3);
      break;
    default: break;  // $8000-$9FFF
  }
}

void Mapper10Write(uint16_t address, uint8_t value) {
  switch (address >> 12) {
    case 0xA: MapPrg16K(0x8000, value); break;
    case 0xB:
      if (Mapper10Latch[0] == 0xFD) MapChr4K(0x0000, value);
      break;
    case 0xC:
      if (Mapper10Latch[0] == 0xFE) MapChr4K(0x0000, value);
      break;
    case 0xD:
      if (Mapper10Latch[1] == 0xFD) MapChr4K(0x1000, value);
      break;
    case 0xE:
      if (Mapper10Latch[1] == 0xFE) MapChr4K(0x1000, value);
      break;
    case 0xF:
      SetMirroring(value & 1);
      nes::FrontEnd.ShowDebugLine("Mirror set at mmc3 (" + std::to_string(value & 1) + ")", 3);
      break;
    default: break;  // $8000-$9FFF
  }
}

}  // namespace nes_mmc
