// Small cartridges built in memory for the mapper tests. Every 8 KB of PRG
// and every 1 KB of CHR is filled with a pattern that names its bank: the
// first byte is the bank number and the other bytes depend on bank and
// offset, so a window that shows the wrong bank, or the right bank at the
// wrong offset, reads different bytes.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/test_front_end.h"
#include "nes/areas.h"
#include "nes/bank_windows.h"
#include "nes/memory.h"
#include "nes/rom.h"
#include "nes_mmc/boards.h"
#include "nes_mmc/mapper.h"

namespace mmc_test {

inline uint8_t BankPattern(size_t bank, size_t offset) {
  if (offset == 0) return static_cast<uint8_t>(bank);
  return static_cast<uint8_t>(bank * 7 + offset * 13 + 1);
}

inline void FreeCart() {
  delete[] nes::PrgRom;
  delete[] nes::ChrRom;
  nes::PrgRom = nullptr;
  nes::ChrRom = nullptr;
  nes::PrgRomSize = nes::ChrRomSize = 0;
  for (int i = 0; i < 9; ++i) {
    nes::SetPrgWindow(i, nullptr);
    nes::ChrWindows[i] = nullptr;
  }
}

// A cartridge of prg16 16 KB PRG banks and chr8 8 KB CHR banks (0: pattern
// tables in VideoMemory), allocated as the loader does, with a spare byte.
inline void MakeCart(int prg16, int chr8, int mirroring = 0) {
  FreeCart();
  nes::PrgCount = prg16;
  nes::ChrCount = chr8;
  size_t prg = static_cast<size_t>(prg16) * 16384;
  size_t chr = static_cast<size_t>(chr8) * 8192;
  nes::PrgRom = new uint8_t[prg + 1]();
  nes::ChrRom = new uint8_t[chr + 1]();
  nes::PrgRomSize = prg + 1;
  nes::ChrRomSize = chr + 1;
  for (size_t i = 0; i < prg; ++i) nes::PrgRom[i] = BankPattern(i / 8192, i % 8192);
  for (size_t i = 0; i < chr; ++i) nes::ChrRom[i] = BankPattern(i / 1024, i % 1024);
  nes::Mirroring = mirroring;
  nes::MirrorOffset = 1024 << mirroring;
  nes::SetPrgWindow(3, nes::Biased(nes::SaveRam, 0x6000));
}

inline uint8_t ChrRead(uint16_t address) { return nes::ChrWindows[address >> 10][address]; }

// Offsets inside a window at which its bytes are compared with the ROM.
inline constexpr uint16_t PrgSamples[] = {0x0000, 0x0001, 0x0456, 0x1000, 0x1FFF};
inline constexpr uint16_t ChrSamples[] = {0x000, 0x001, 0x155, 0x200, 0x3FF};

// The 8 KB PRG bank seen at CPU address `base` (a multiple of $2000 from
// $8000), read through the CPU address space; -1 when the window does not
// show one whole bank of PrgRom from its start.
inline int PrgBankAt(uint16_t base) {
  int banks = nes::PrgCount * 2;
  for (int bank = 0; bank < banks; ++bank) {
    bool all = true;
    for (uint16_t off : PrgSamples)
      all = all && nes::CpuRead(static_cast<uint16_t>(base + off)) == nes::PrgRom[bank * 8192 + off];
    if (all) return bank;
  }
  return -1;
}

// The 1 KB CHR bank seen at PPU address `base` (a multiple of $400 below
// $2000), read through the pattern-table windows; -1 when none matches.
inline int ChrBankAt(uint16_t base) {
  int banks = nes::ChrCount * 8;
  for (int bank = 0; bank < banks; ++bank) {
    bool all = true;
    for (uint16_t off : ChrSamples)
      all = all && ChrRead(static_cast<uint16_t>(base + off)) == nes::ChrRom[bank * 1024 + off];
    if (all) return bank;
  }
  return -1;
}

// True when every pattern-table byte read through the windows is the byte
// of VideoMemory at the same PPU address (pattern-table RAM).
inline bool ChrShowsVideoMemory() {
  for (uint32_t a = 0; a < 0x2000; ++a) nes::VideoMemory[a] = static_cast<uint8_t>(a * 5 + (a >> 8) + 3);
  for (uint32_t a = 0; a < 0x2000; ++a)
    if (ChrRead(static_cast<uint16_t>(a)) != nes::VideoMemory[a]) return false;
  return true;
}

struct Write {
  uint16_t Address;
  uint8_t Value;
};

// An expected bank: 8 KB PRG bank at a CPU address or 1 KB CHR bank at a
// PPU address.
struct Bank {
  uint16_t Address;
  int Number;
};
using Banks = std::vector<Bank>;

inline Banks Prg16(uint16_t address, int bank) {
  return {{address, bank * 2}, {static_cast<uint16_t>(address + 0x2000), bank * 2 + 1}};
}
inline Banks Prg32(int bank) {
  return {{0x8000, bank * 4}, {0xA000, bank * 4 + 1}, {0xC000, bank * 4 + 2}, {0xE000, bank * 4 + 3}};
}
inline Banks Chr4(uint16_t address, int bank) {
  Banks out;
  for (int i = 0; i < 4; ++i) out.push_back({static_cast<uint16_t>(address + i * 0x400), bank * 4 + i});
  return out;
}
inline Banks Chr8(int bank) {
  Banks out = Chr4(0x0000, bank * 2);
  for (const Bank& b : Chr4(0x1000, bank * 2 + 1)) out.push_back(b);
  return out;
}
inline Banks operator+(Banks a, const Banks& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// `layout` with the entries of `changes` put in place of those at the same address.
inline Banks Over(Banks layout, const Banks& changes) {
  for (const Bank& c : changes) {
    bool found = false;
    for (Bank& b : layout)
      if (b.Address == c.Address) {
        b.Number = c.Number;
        found = true;
      }
    if (!found) layout.push_back(c);
  }
  return layout;
}

// MMC1: the five single-bit writes that load `value` into the register of `address`.
inline std::vector<Write> Serial(uint16_t address, uint8_t value) {
  std::vector<Write> out;
  for (int k = 0; k < 5; ++k) out.push_back({address, static_cast<uint8_t>((value >> k) & 1)});
  return out;
}
inline std::vector<Write> operator+(std::vector<Write> a, const std::vector<Write>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline std::string Hex(unsigned v) {
  std::ostringstream s;
  s << "$" << std::uppercase << std::hex << std::setw(4) << std::setfill('0') << v;
  return s.str();
}

// One table row: a board, a cartridge, the CPU writes, and what the windows,
// the mirroring and the debug line must show afterwards.
struct BoardCase {
  std::string Name;
  int Mapper;
  int Prg16;
  int Chr8;
  std::vector<Write> Writes;
  Banks Prg;                  // every PRG window to check
  Banks Chr;                  // every CHR window to check
  int MirrorOffset = 0;       // 0: not checked
  std::string DebugText = "";  // "": not checked
  int HeaderMirroring = 0;
};

inline void PrintTo(const BoardCase& c, std::ostream* os) { *os << c.Name; }
inline std::string CaseName(const testing::TestParamInfo<BoardCase>& info) { return info.param.Name; }

class MapperTest : public testing::Test {
 protected:
  // Every test starts from power-on (the test program's main), so no board
  // state of an earlier test is left.
  void TearDown() override { FreeCart(); }

  // Builds the case's cartridge, starts its board, and plays the writes
  // through the CPU address space.
  static void Start(int mapper, int prg16, int chr8, int mirroring = 0) {
    MakeCart(prg16, chr8, mirroring);
    ASSERT_TRUE(nes_mmc::SelectMapper(mapper)) << "mapper " << mapper;
  }
  static void Play(const std::vector<Write>& writes) {
    for (const Write& w : writes) nes::CpuWrite(w.Address, w.Value);
  }
  static void ExpectBanks(const Banks& prg, const Banks& chr) {
    for (const Bank& b : prg) EXPECT_EQ(PrgBankAt(b.Address), b.Number) << "8 KB PRG bank at CPU " << Hex(b.Address);
    for (const Bank& b : chr) EXPECT_EQ(ChrBankAt(b.Address), b.Number) << "1 KB CHR bank at PPU " << Hex(b.Address);
  }
  // What the boards last reported on the "MMC debug" line (line 3).
  static std::string DebugLine() { return fixture::TestFrontEnd::LastText(3); }

  fixture::TestFrontEnd frontEnd_;
};

class BoardTable : public MapperTest, public testing::WithParamInterface<BoardCase> {
 protected:
  void RunCase() {
    const BoardCase& c = GetParam();
    Start(c.Mapper, c.Prg16, c.Chr8, c.HeaderMirroring);
    if (HasFatalFailure()) return;
    Play(c.Writes);
    ExpectBanks(c.Prg, c.Chr);
    if (c.MirrorOffset) {
      EXPECT_EQ(nes::MirrorOffset, c.MirrorOffset);
    }
    if (!c.DebugText.empty()) {
      EXPECT_EQ(DebugLine(), c.DebugText);
    }
  }
};

}  // namespace mmc_test
