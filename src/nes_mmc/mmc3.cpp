// MMC3 (mapper 4): bank select at $8000, bank data at $8001, mirroring at
// $A000 and the IRQ registers, which only store their values.
#include "nes/rom.h"
#include "nes_mmc/boards.h"
#include "nes_mmc/state.h"

namespace nes_mmc {

void Mmc3Reset() {
  // A new cartridge starts without CHR inversion, whatever the one before
  // left; the bank select itself keeps its value until the game writes it.
  Mmc3ChrInvert = 0;
  MapPrg8K(0xC000, 0);
  MapPrg8K(0x8000, 0);
  MapChr8K(0x0000, 0);
}

namespace {

void Mmc3BankData(uint8_t v) {
  const uint16_t x = Mmc3ChrInvert;
  // The second-to-last 8 KB bank, fixed at $8000 or $C000 by the PRG mode.
  const uint8_t last2 = static_cast<uint8_t>(nes::PrgCount * 2 - 2);
  const bool prgSwap = (Mmc3Command & 0x40) != 0;
  switch (Mmc3Command & 7) {
    case 0:
      MapChr1K(x ^ 0x0000, v & 0xFE);
      MapChr1K(x ^ 0x0400, (v & 0xFE) + 1);
      break;
    case 1:
      MapChr1K(x ^ 0x0800, v & 0xFE);
      MapChr1K(x ^ 0x0C00, (v & 0xFE) + 1);
      break;
    case 2: MapChr1K(x ^ 0x1000, v); break;
    case 3: MapChr1K(x ^ 0x1400, v); break;
    case 4: MapChr1K(x ^ 0x1800, v); break;
    case 5: MapChr1K(x ^ 0x1C00, v); break;
    case 6:
      if (prgSwap) {
        MapPrg8K(0xC000, v);
        MapPrg8K(0x8000, last2);
      } else {
        MapPrg8K(0x8000, v);
        MapPrg8K(0xC000, last2);
      }
      break;
    case 7:
      MapPrg8K(0xA000, v);
      MapPrg8K(prgSwap ? 0x8000 : 0xC000, last2);
      break;
  }
}

}  // namespace

void Mmc3Write(uint16_t address, uint8_t value) {
  switch (address) {
    case 0x8000:
      Mmc3Command = value;
      // Bit 7 of every bank select switches the inversion on or off.
      Mmc3ChrInvert = (value & 0x80) ? 0x1000 : 0;
      break;
    case 0x8001: Mmc3BankData(value); break;
    case 0xA000: SetMirroring(value & 1); break;
    case 0xC000:
    case 0xE000:
      IrqCounter = IrqLatch;
      IrqEnabled = 0;
      break;
    case 0xC001:
      IrqLatch = value;
      IrqEnabled = 1;
      break;
    case 0xC002:
    case 0xE001:
    case 0xE003: IrqEnabled = 0; break;
    default: break;
  }
}

}  // namespace nes_mmc
