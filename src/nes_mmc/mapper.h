// Bank primitives, mirroring, the default mapping and mapper selection.
// The board handlers live in files of their own (one per board group).
#pragma once
#include <cstdint>

namespace nes_mmc {

using WriteHandler = void (*)(uint16_t address, uint8_t value);

// The installed board's handler for CPU writes to $8000-$FFFF.
extern WriteHandler MapperWrite;

extern int32_t ChrBankMask;  // ChrCount - 1; no board masks with it (the primitives reduce modulo the count)
extern uint16_t IrqCounter;
extern uint16_t IrqLatch;
extern uint8_t IrqEnabled;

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

void ResetBanks();
// Installs the board for an iNES mapper number; false for an unsupported one.
bool SelectMapper(int number);
bool MapperSupported(int number);

// The handler that ignores every write (mapper 0 and mapper 6).
void IgnoreWrite(uint16_t address, uint8_t value);

// One board: an optional init run after ResetBanks, and its write handler.
struct Board {
  void (*Init)();
  WriteHandler Write;
};

// Board lookup for supported numbers other than 0; each board group's file
// defines its entries. Returns nullptr for numbers it does not know.
const Board* FindBoard(int number);

}  // namespace nes_mmc
