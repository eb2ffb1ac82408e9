// The two tables of bank windows: where the CPU reads $0000-$FFFF and the
// picture side reads PPU $0000-$23FF, one pointer per 8 KB or 1 KB region.
#pragma once
#include <cstdint>

#include "nes/biased.h"

namespace nes {

// Biased bank pointers: the byte at CPU address a is PrgWindows[a >> 13][a],
// the byte at PPU address a is ChrWindows[a >> 10][a]. Empty at power-on.
struct BankWindowState {
  uint8_t* PrgWindows[9]{};
  uint8_t* ChrWindows[9]{};

  bool operator==(const BankWindowState&) const = default;
};
extern BankWindowState BankWindows;

inline constexpr auto& PrgWindows = BankWindows.PrgWindows;
inline constexpr auto& ChrWindows = BankWindows.ChrWindows;

}  // namespace nes
