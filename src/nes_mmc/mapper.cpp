#include "nes_mmc/mapper.h"

#include "nes/areas.h"
#include "nes/bank_windows.h"
#include "nes/memory.h"
#include "nes/rom.h"
#include "nes_mmc/state.h"

namespace nes_mmc {

MapperState State;

void IgnoreWrite(uint16_t, uint8_t) {}

namespace {

// The offset of a bank of `size` bytes inside an image of `imageSize` bytes
// (without the spare byte), reduced so that the whole bank lies inside.
size_t BankOffset(unsigned bank, size_t size, size_t imageSize) {
  size_t banks = imageSize / size;
  if (banks == 0) return 0;
  return (bank % banks) * size;
}

size_t PrgImage() { return static_cast<size_t>(nes::PrgCount) * 16384; }
size_t ChrImage() { return static_cast<size_t>(nes::ChrCount) * 8192; }

void SetPrg(int first, int count, size_t offset, uint16_t base) {
  for (int i = 0; i < count; ++i) nes::SetPrgWindow(first + i, nes::Biased(nes::PrgRom + offset, base));
}

void SetChr(int first, int count, size_t offset, uint16_t base) {
  for (int i = 0; i < count; ++i) nes::ChrWindows[first + i] = nes::Biased(nes::ChrRom + offset, base);
}

}  // namespace

void MapPrg8K(uint16_t address, uint8_t bank) {
  if (!nes::PrgRom || PrgImage() < 8192) return;
  address &= 0xE000;
  if (address < 0x8000) return;
  SetPrg(address >> 13, 1, BankOffset(bank, 8192, PrgImage()), address);
}

void MapPrg16K(uint16_t address, uint8_t bank) {
  if (!nes::PrgRom || PrgImage() < 16384) return;
  address &= 0xC000;
  if (address < 0x8000) return;
  SetPrg(address >> 13, 2, BankOffset(bank, 16384, PrgImage()), address);
}

void MapPrg32K(uint16_t, uint8_t bank) {
  if (!nes::PrgRom || PrgImage() < 16384) return;
  if (PrgImage() < 32768) {
    // A single 16 KB bank: it fills both halves, as it does after a reset.
    SetPrg(4, 2, 0, 0x8000);
    SetPrg(6, 2, 0, 0xC000);
    return;
  }
  SetPrg(4, 4, BankOffset(bank, 32768, PrgImage()), 0x8000);
}

void MapChr1K(uint16_t address, uint8_t bank) {
  // Windows at $2000 and above are nametables, which are never switched.
  if (nes::ChrCount <= 0 || !nes::ChrRom || address >= 0x2000) return;
  address &= 0x1C00;
  SetChr(address >> 10, 1, BankOffset(bank, 1024, ChrImage()), address);
}

void MapChr4K(uint16_t address, uint8_t bank) {
  if (nes::ChrCount <= 0 || !nes::ChrRom || address >= 0x2000) return;
  address &= 0x1000;
  SetChr(address >> 10, 4, BankOffset(bank, 4096, ChrImage()), address);
}

void MapChr8K(uint16_t, uint8_t bank) {
  if (nes::ChrCount <= 0 || !nes::ChrRom) return;
  SetChr(0, 8, BankOffset(bank, 8192, ChrImage()), 0);
}

void SetMirroring(int value) {
  nes::Mirroring = value;
  nes::MirrorOffset = nes::MirrorOffsetOf(value);
}

void ResetBanks() {
  MapPrg16K(0x8000, 0);
  MapPrg16K(0xC000, static_cast<uint8_t>(nes::PrgCount - 1));
  uint8_t* chr = nes::ChrCount > 0 ? nes::ChrRom : nes::VideoMemory;
  for (uint8_t*& window : nes::ChrWindows) window = chr;
}

bool MapperSupported(int number) { return FindBoard(number) != nullptr; }

bool SelectMapper(int number) {
  IrqEnabled = 0;
  IrqCounter = 0;
  const Board* board = FindBoard(number);
  if (!board) return false;
  ResetBanks();
  nes::ResetIoPorts();  // a board's own ports go with its cartridge
  if (board->Init) board->Init();
  MapperWrite = board->Write;
  return true;
}

}  // namespace nes_mmc
