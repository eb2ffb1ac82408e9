// MMC1 (mapper 1): four 5-bit registers loaded through a one-bit serial port.
#include "nes/machine.h"
#include "nes_mmc/boards.h"

namespace nes_mmc {

uint8_t Mmc1Registers[4] = {};
uint8_t Mmc1ShiftCount = 0;
uint8_t Mmc1ShiftValue = 0;

void Mmc1Reset() {
  MapPrg16K(0x8000, 0);
  MapPrg16K(0xC000, static_cast<uint8_t>(nes::PrgCount - 1));
  for (uint8_t& r : Mmc1Registers) r = 0;
  Mmc1ShiftCount = 0;
  Mmc1ShiftValue = 0;
}

void Mmc1Write(uint16_t address, uint8_t value) {
  int r = (address >> 13) - 4;
  if (value & 0x80) {
    // Reset write: the collected bits are dropped and the board returns to
    // 16 KB PRG mode with the switchable bank at $8000.
    Mmc1ShiftCount = 0;
    Mmc1ShiftValue = 0;
    Mmc1Registers[0] |= 0x0C;
    return;
  }
  Mmc1ShiftValue |= static_cast<uint8_t>((value & 1) << Mmc1ShiftCount);
  if (++Mmc1ShiftCount < 5) return;

  // The fifth bit completes the register chosen by this write's address.
  uint8_t v = Mmc1ShiftValue;
  Mmc1Registers[r] = v;
  Mmc1ShiftCount = 0;
  Mmc1ShiftValue = 0;
  uint8_t control = Mmc1Registers[0];
  switch (r) {
    case 0:
      if (v & 2)
        nes::MirrorOffset = 3072;
      else
        nes::MirrorOffset = (v & 1) == nes::Mirroring ? 2048 : 1024;
      break;
    case 1:
      if (control & 0x10)
        MapChr4K(0x0000, v);
      else
        MapChr8K(0x0000, v >> 1);
      break;
    case 2:
      if (control & 0x10) MapChr4K(0x1000, v);
      break;
    case 3:
      if (control & 0x08) {
        if (control & 0x04)
          MapPrg16K(0x8000, v);
        else
          MapPrg16K(0xC000, v);
      } else {
        MapPrg32K(0x8000, v >> 1);
      }
      break;
  }
}

}  // namespace nes_mmc
