// Bank numbers beyond the end of a ROM image never make a window point
// outside it, whatever the image size.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "fixtures/console.h"
#include "nes/bank_windows.h"
#include "nes_mmc/mapper.h"

namespace {

// True when window[base] .. window[base + size - 1] all lie inside the block.
bool Inside(const uint8_t* window, uint16_t base, size_t size, const uint8_t* block, size_t blockSize) {
  // A window pointer is stored with its base address already subtracted, so that adding the CPU or
  // PPU address gives the byte. By itself it may point outside the block, so the sums are done on
  // integers.
  auto first = reinterpret_cast<uintptr_t>(window) + base;
  auto start = reinterpret_cast<uintptr_t>(block);
  return first >= start && first + size <= start + blockSize;
}

std::string Where(int count, int bank, uint16_t address) {
  return "banks " + std::to_string(count) + ", bank " + std::to_string(bank) + ", window " + std::to_string(address);
}

}  // namespace

TEST(BankBounds, PrgWindowsStayInsideTheImage) {
  // Counts that are not powers of two matter here: cutting a bank number down with a bit mask
  // would be enough for 1 or 2 banks but not for 3 or 5.
  for (int prgCount : {1, 2, 3, 5, 255}) {
    fixture::InsertCartridge(prgCount);
    size_t image = prgCount * 16384u;
    for (int bank = 0; bank < 256; ++bank) {
      auto b = static_cast<uint8_t>(bank);
      for (uint16_t a : {0x8000, 0xA000, 0xC000, 0xE000}) {
        nes_mmc::MapPrg8K(a, b);
        // Each slot covers 8K, so the slot is the address shifted right by 13: 0x8000 is slot 4
        // and 0xE000 slot 7.
        ASSERT_TRUE(Inside(nes::PrgWindows[a >> 13], a, 0x2000, nes::PrgRom, image)) << Where(prgCount, bank, a);
      }
      for (uint16_t a : {0x8000, 0xC000}) {
        nes_mmc::MapPrg16K(a, b);
        ASSERT_TRUE(Inside(nes::PrgWindows[a >> 13], a, 0x2000, nes::PrgRom, image)) << Where(prgCount, bank, a);
        // A 16K bank fills two slots, so its upper half is checked on its own; for 0xC000 these
        // are slots 6 and 7.
        ASSERT_TRUE(Inside(nes::PrgWindows[(a >> 13) + 1], a + 0x2000, 0x2000, nes::PrgRom, image))
            << Where(prgCount, bank, a);
      }
      nes_mmc::MapPrg32K(0x8000, b);
      for (uint16_t a : {0x8000, 0xA000, 0xC000, 0xE000}) {
        ASSERT_TRUE(Inside(nes::PrgWindows[a >> 13], a, 0x2000, nes::PrgRom, image)) << Where(prgCount, bank, a);
      }
      // Every byte of $8000-$FFFF reads without leaving the block (the
      // sanitizer build checks the reads themselves).
      if (bank == 255) {
        unsigned sum = 0;
        // The counter is wider than 16 bits because a uint16_t would wrap from 0xFFFF to 0 and the
        // loop would never end.
        for (uint32_t a = 0x8000; a <= 0xFFFF; ++a) sum += nes::CpuRead(static_cast<uint16_t>(a));
        EXPECT_GT(sum, 0u);
      }
    }
  }
}

TEST(BankBounds, SmallBankNumbersSelectTheirBank) {
  // Four 16K units make 64K: eight banks of 8K, four of 16K or two of 32K.
  fixture::InsertCartridge(4);
  nes_mmc::MapPrg8K(0xA000, 5);
  EXPECT_EQ(nes::PrgWindows[5] + 0xA000, nes::PrgRom + 5 * 8192);
  nes_mmc::MapPrg16K(0x8000, 3);
  EXPECT_EQ(nes::PrgWindows[4] + 0x8000, nes::PrgRom + 3 * 16384);
  // Both halves hold the same pointer, because the upper half lies 0x2000 further on both in the
  // image and in the address space.
  EXPECT_EQ(nes::PrgWindows[5], nes::PrgWindows[4]);
  nes_mmc::MapPrg32K(0x8000, 1);
  // Slot 7 serves 0xE000, but all four slots of a 32K bank share one base, so adding 0x8000 gives
  // the start of the bank.
  EXPECT_EQ(nes::PrgWindows[7] + 0x8000, nes::PrgRom + 32768);
  // Beyond the end: reduced modulo the number of banks of that size.
  nes_mmc::MapPrg16K(0xC000, 6);
  // The image has four 16K banks, so bank 6 becomes 6 % 4 = 2.
  EXPECT_EQ(nes::PrgWindows[6] + 0xC000, nes::PrgRom + 2 * 16384);
}

TEST(BankBounds, ChrWindowsStayInsideTheImage) {
  for (int chrCount : {1, 2, 3, 255}) {
    fixture::InsertCartridge(2, chrCount);
    size_t image = chrCount * 8192u;
    for (int bank = 0; bank < 256; ++bank) {
      auto b = static_cast<uint8_t>(bank);
      for (uint16_t a = 0; a < 0x2000; a += 0x400) {
        // CHR slots cover 1K each, so the shift is 10: 0x1C00 is slot 7.
        nes_mmc::MapChr1K(a, b);
        ASSERT_TRUE(Inside(nes::ChrWindows[a >> 10], a, 0x400, nes::ChrRom, image)) << Where(chrCount, bank, a);
      }
      for (uint16_t a : {0x0000, 0x1000}) {
        nes_mmc::MapChr4K(a, b);
        for (int i = 0; i < 4; ++i) {
          uint16_t w = static_cast<uint16_t>(a + i * 0x400);
          ASSERT_TRUE(Inside(nes::ChrWindows[w >> 10], w, 0x400, nes::ChrRom, image)) << Where(chrCount, bank, w);
        }
      }
      nes_mmc::MapChr8K(0, b);
      for (uint16_t w = 0; w < 0x2000; w += 0x400) {
        ASSERT_TRUE(Inside(nes::ChrWindows[w >> 10], w, 0x400, nes::ChrRom, image)) << Where(chrCount, bank, w);
      }
    }
  }
}

TEST(BankBounds, ChrPrimitivesLeaveChrRamWindowsAlone) {
  // With no CHR ROM all eight slots start out as VideoMemory itself, and the PPU address is then
  // the offset into it. The three calls below must leave them so, whatever bank is asked for.
  fixture::InsertCartridge(2, 0);
  for (int i = 0; i < 8; ++i) ASSERT_EQ(nes::ChrWindows[i], nes::VideoMemory);
  nes_mmc::MapChr1K(0x0400, 200);
  nes_mmc::MapChr4K(0x1000, 255);
  nes_mmc::MapChr8K(0, 7);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(nes::ChrWindows[i], nes::VideoMemory) << i;
}
