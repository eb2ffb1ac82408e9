// MMC1 (mapper 1): four 5-bit registers loaded through a one-bit serial port.
#include "nes/rom.h"
#include "nes_mmc/boards.h"
#include "nes_mmc/state.h"

namespace nes_mmc {

namespace {

// Bits of a serial-port write and of the control register.
constexpr uint8_t ResetBit = 0x80;          // a write with it set is a reset write
constexpr uint8_t ControlMirrorBit = 0x01;  // compared with the header's mirroring
constexpr uint8_t ControlDiagonal = 0x02;   // nametables paired diagonally, whatever bit 0 is
constexpr uint8_t ControlPrgLow = 0x04;     // 16 KB mode: the PRG bank goes to $8000 instead of $C000
constexpr uint8_t ControlPrg16K = 0x08;     // 16 KB PRG banks instead of 32 KB
constexpr uint8_t ControlChr4K = 0x10;      // two 4 KB CHR banks instead of one 8 KB bank

// The mirroring of a control value: its bit 1 pairs the nametables
// diagonally; otherwise bit 0 equal to the header's mirroring pairs them
// vertically, and different from it horizontally. Mirroring itself keeps
// the header's value.
void SetMmc1Mirroring(uint8_t control) {
  if (control & ControlDiagonal) {
    nes::MirrorOffset = nes::MirrorDiagonal;
  } else {
    nes::MirrorOffset = (control & ControlMirrorBit) == nes::Mirroring ? nes::MirrorVertical : nes::MirrorHorizontal;
  }
}

}  // namespace

void Mmc1Reset() {
  MapPrg16K(0x8000, 0);
  MapPrg16K(0xC000, static_cast<uint8_t>(nes::PrgCount - 1));
  for (uint8_t& r : Mmc1Registers) r = 0;
  Mmc1ShiftCount = 0;
  Mmc1ShiftValue = 0;
}

void Mmc1Write(uint16_t address, uint8_t value) {
  int r = (address >> 13) - 4;
  if (value & ResetBit) {
    // Reset write: the collected bits are dropped and the board returns to
    // 16 KB PRG mode with the switchable bank at $8000.
    Mmc1ShiftCount = 0;
    Mmc1ShiftValue = 0;
    Mmc1Registers[0] |= ControlPrg16K | ControlPrgLow;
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
      SetMmc1Mirroring(v);
      break;
    case 1:
      if (control & ControlChr4K)
        MapChr4K(0x0000, v);
      else
        MapChr8K(0x0000, v >> 1);
      break;
    case 2:
      if (control & ControlChr4K) MapChr4K(0x1000, v);
      break;
    case 3:
      if (control & ControlPrg16K) {
        if (control & ControlPrgLow)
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
