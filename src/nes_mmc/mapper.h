// Bank primitives, mirroring, the default mapping and mapper selection.
// The board handlers live in files of their own (one per board group).
#pragma once
#include <cstdint>
#include <span>

#include "nes_mmc/write_handler.h"

namespace nes_mmc {

// The installed board's handler (MapperWrite) and the boards' registers
// are in nes_mmc/state.h.

// Bank primitives. Bank numbers beyond the end of the ROM image are reduced
// modulo the number of banks of that size, so that no window ever points
// past the image. The CHR primitives leave the windows alone on cartridges
// without CHR-ROM, whose pattern tables are RAM in VideoMemory.
void MapPrg8K(uint16_t address, uint8_t bank);
void MapPrg16K(uint16_t address, uint8_t bank);
void MapPrg32K(uint16_t address, uint8_t bank);
void MapChr1K(uint16_t address, uint8_t bank);
void MapChr4K(uint16_t address, uint8_t bank);
void MapChr8K(uint16_t address, uint8_t bank);
void SetMirroring(int value);

// The default mapping: 16 KB bank 0 at $8000 and the last 16 KB bank at
// $C000 (a board that must start with one 32 KB bank, as AOROM does, maps
// it in its init), and every CHR window on the start of the CHR-ROM, or of
// VideoMemory without one.
void ResetBanks();
// Installs the board of an iNES mapper number from the table below:
// ResetBanks, the board's init, its write handler; false, with nothing
// installed, for a number the table does not have.
bool SelectMapper(int number);
bool MapperSupported(int number);

// One supported board: its iNES mapper number, a name for people, an init
// run after ResetBanks (nullptr: none) and its write handler.
struct Board {
  int Number;
  const char* Name;
  void (*Init)();
  WriteHandler Write;
};

// Every supported board, in ascending order of number (boards.cpp). It is
// the one list of supported numbers: SelectMapper, MapperSupported and the
// tests read it. A new board is a row here and its handlers in its group's
// file.
extern const std::span<const Board> Boards;
// The row of a number; nullptr for an unsupported one.
const Board* FindBoard(int number);

}  // namespace nes_mmc
