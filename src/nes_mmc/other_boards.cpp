// The boards without a file of their own: the ones that treat every address
// in $8000-$FFFF alike (2, 3, 5, 7, 8, 11, 34) and the ones that decode
// several registers (15, 16, 17, 18, 19, 21/22, 33). Mapper 6 ignores every
// write and needs no code here.
#include <string>

#include "nes/hooks.h"
#include "nes_mmc/boards.h"
#include "nes_mmc/state.h"

namespace nes_mmc {

namespace {
void ShowMirror(int bit) { nes::FrontEnd.ShowDebugLine("Mirror set at mmc9 (" + std::to_string(bit) + ")", 3); }
}  // namespace

// UNROM: 16 KB at $8000, the last 16 KB fixed at $C000.
void Mapper2Write(uint16_t, uint8_t value) { MapPrg16K(0x8000, value); }

// CNROM: 8 KB CHR, the whole value; the bank primitive reduces it modulo the
// number of banks the cartridge has, a count that need not be a power of two.
void Mapper3Write(uint16_t, uint8_t value) { MapChr8K(0x0000, value); }

// MMC5: no bank switching, only the report.
void Mapper5Write(uint16_t, uint8_t) { nes::FrontEnd.ShowDebugLine("mmc5 init", 3); }

// AOROM: 32 KB PRG; the board's mirroring bit is not followed.
void Mapper7Init() { MapPrg32K(0x8000, 0); }
void Mapper7Write(uint16_t, uint8_t value) { MapPrg32K(0x8000, value & 0x0F); }

void Mapper8Init() {
  MapPrg16K(0x8000, 0);
  MapPrg16K(0xC000, 1);
  MapPrg8K(0x8000, 0);
}
void Mapper8Write(uint16_t, uint8_t value) {
  MapPrg16K(0x8000, value >> 3);
  MapChr8K(0x0000, value & 7);
}

// Color Dreams: 32 KB PRG in the low nibble, 8 KB CHR in the high one.
void Mapper11Write(uint16_t, uint8_t value) {
  MapPrg32K(0x8000, value & 0x0F);
  MapChr8K(0x0000, value >> 4);
}

void Mapper15Init() {
  MapPrg32K(0x8000, 0);
  MapChr8K(0x0000, 0);
}
void Mapper15Write(uint16_t address, uint8_t value) {
  const uint8_t b = value & 0x3F;
  const int m = (value >> 6) & 1;
  switch (address) {
    case 0x8000:
      SetMirroring(m);
      ShowMirror(m);
      MapPrg16K(0x8000, b);
      MapPrg16K(0xC000, b + 1);
      break;
    case 0x8001:
      if (value & 0x80) {
        MapPrg8K(0xC000, b * 2 + 1);
        MapPrg8K(0xE000, b * 2);
      } else {
        MapPrg16K(0xC000, value);
      }
      break;
    case 0x8002: MapPrg8K(0x8000, value); break;
    case 0x8003:
      SetMirroring(m);
      ShowMirror(m);
      break;
    default: break;
  }
}

// Bandai: sixteen registers repeated over $8000-$FFFF by the low address bits.
void Mapper16Init() {
  IrqCounter = 0;
  IrqEnabled = 0;
  MapPrg16K(0x8000, 0);
}
void Mapper16Write(uint16_t address, uint8_t value) {
  const int r = address & 0x0F;
  if (r < 8) {
    MapChr1K(static_cast<uint16_t>(r * 0x400), value);
    return;
  }
  switch (r) {
    case 0x8: MapPrg16K(0x8000, value); break;
    case 0xA: IrqEnabled = value & 1; break;
    case 0xB: IrqCounter = static_cast<uint16_t>((IrqCounter & 0xFF00) | value); break;
    case 0xC: IrqCounter = static_cast<uint16_t>((IrqCounter & 0x00FF) | (value << 8)); break;
    default: break;
  }
}

// FFE F8xxx: its registers sit at $42FF-$4517, below the range that the CPU
// hands to the mapper, so writes from the CPU never change this board.
void Mapper17Init() { MapPrg16K(0x8000, 0); }
void Mapper17Write(uint16_t address, uint8_t value) {
  if (address >= 0x4510 && address <= 0x4517) {
    MapChr1K(static_cast<uint16_t>((address - 0x4510) * 0x400), value);
    return;
  }
  switch (address) {
    case 0x42FF: SetMirroring((value >> 4) & 1); break;
    case 0x4501: IrqEnabled = 0; break;
    case 0x4502: IrqCounter = static_cast<uint16_t>((IrqCounter & 0xFF00) | value); break;
    case 0x4503:
      IrqCounter = static_cast<uint16_t>((IrqCounter & 0x00FF) | (value << 8));
      IrqEnabled = 1;
      break;
    case 0x4504: MapPrg8K(0x8000, value); break;
    case 0x4505: MapPrg8K(0xA000, value); break;
    case 0x4506: MapPrg8K(0xC000, value); break;
    case 0x4507: MapPrg8K(0xE000, value); break;
    default: break;
  }
}

// Jaleco: bank registers written a nibble at a time. They start at 0 with
// every cartridge, so that its first half-write does not build on the
// nibbles that the cartridge before left.
void Mapper18Init() {
  for (uint8_t& r : Mapper18Registers) r = 0;
}
void Mapper18Write(uint16_t address, uint8_t value) {
  int reg;
  switch (address & 0xFFFE) {
    case 0x8000: reg = 0; break;
    case 0x8002: reg = 1; break;
    case 0x9000: reg = 2; break;
    case 0xA000: reg = 3; break;
    case 0xA002: reg = 4; break;
    case 0xE000:
      if (address & 1)
        IrqCounter = static_cast<uint16_t>((IrqCounter & 0x00FF) | (value << 8));
      else
        IrqCounter = static_cast<uint16_t>((IrqCounter & 0xFF00) | value);
      return;
    default: return;
  }
  uint8_t& r = Mapper18Registers[reg];
  if (address & 1)
    r = static_cast<uint8_t>((r & 0x0F) | ((value << 4) & 0xF0));
  else
    r = static_cast<uint8_t>((r & 0xF0) | (value & 0x0F));
  switch (reg) {
    case 0: MapPrg8K(0x8000, r); break;
    case 1: MapPrg8K(0xA000, r); break;
    case 2: MapPrg8K(0xC000, r); break;
    case 3: MapChr1K(0x0000, r); break;
    case 4: MapChr1K(0x0400, r); break;
  }
}

// Namco 106: eight 1 KB CHR registers, three 8 KB PRG registers. The
// nametable registers at $C000-$DFFF have nothing to switch: nametables are
// always read from VideoMemory.
void Mapper19Init() { MapPrg16K(0x8000, 0); }
void Mapper19Write(uint16_t address, uint8_t value) {
  const uint16_t r = address & 0xF800;
  if (r < 0xC000) {
    MapChr1K(static_cast<uint16_t>((r - 0x8000) >> 1), value);
    return;
  }
  switch (r) {
    case 0xE000: MapPrg8K(0x8000, value); break;
    case 0xE800: MapPrg8K(0xA000, value); break;
    case 0xF000: MapPrg8K(0xC000, value); break;
    default: break;  // nametable registers and $F800
  }
}

// Konami VRC (mappers 21 and 22 share the handler).
void Mapper21Init() { MapPrg16K(0x8000, 0); }
void Mapper22Init() {
  MapPrg16K(0x8000, 0);
  MapChr8K(0x0000, 0);
}
void Mapper21Write(uint16_t address, uint8_t value) {
  switch (address) {
    case 0x8000: MapPrg8K(0x8000, value); return;
    case 0x9000:
    case 0xA000: MapPrg8K(0xA000, value); return;
    default: break;
  }
  // $B000/$B001 ... $E000/$E001: two 1 KB CHR windows per 4 KB of addresses.
  if ((address & 0x0FFE) != 0 || address < 0xB000 || address >= 0xF000) return;
  const uint16_t window = static_cast<uint16_t>(((address >> 12) - 0xB) * 0x800 + (address & 1) * 0x400);
  MapChr1K(window, value >> 1);
}

// Taito TC0190.
void Mapper33Write(uint16_t address, uint8_t value) {
  const uint8_t c = static_cast<uint8_t>(value * 2);
  switch (address) {
    case 0x8000:
      MapPrg8K(0x8000, value & 0x1F);
      SetMirroring((value >> 6) & 1);
      break;
    case 0x8001: MapPrg8K(0xA000, value & 0x1F); break;
    case 0x8002:
      MapChr1K(0x0000, c);
      MapChr1K(0x0400, c + 1);
      break;
    case 0x8003:
      MapChr1K(0x0800, c);
      MapChr1K(0x0C00, c + 1);
      break;
    case 0xA000: MapChr1K(0x1000, value); break;
    case 0xA001: MapChr1K(0x1400, value); break;
    case 0xA002: MapChr1K(0x1800, value); break;
    case 0xA003: MapChr1K(0x1C00, value); break;
    case 0xC000:
    case 0xC003: IrqCounter = value; break;
    case 0xC001: IrqEnabled = 1; break;
    case 0xC002: IrqEnabled = 0; break;
    case 0xE000: SetMirroring(value & 1); break;
    default: break;
  }
}

// BNROM / Nina-1. The Nina-1 registers at $7FFD-$7FFF lie in cartridge RAM,
// whose writes the CPU keeps to itself, so only the BNROM register is reached.
void Mapper34Write(uint16_t address, uint8_t value) {
  switch (address) {
    case 0x7FFE: MapChr4K(0x0000, value); break;
    case 0x7FFF: MapChr4K(0x1000, value); break;
    default:
      if (address == 0x7FFD || address >= 0x8000) MapPrg32K(0x8000, value);
      break;
  }
}

}  // namespace nes_mmc
