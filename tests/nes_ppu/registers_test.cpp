// The picture registers as the CPU reaches them, one sequence of writes per
// case: the scroll port and its toggle, the sprite-memory port, and the
// nametable copies of $2007 writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "nes/areas.h"
#include "nes/bank_windows.h"
#include "nes/memory.h"
#include "nes/rom.h"
#include "nes_ppu/ppu.h"
#include "nes_ppu/state.h"

namespace {

struct Access {
  uint16_t Address;
  uint8_t Value;
};
Access W(uint16_t address, uint8_t value) { return {address, value}; }

struct Byte {
  const uint8_t* Area;
  int Index;
  uint8_t Value;
};
const uint8_t* const Vram = nes::VideoMemory;
const uint8_t* const Sprites = nes::SpriteMemory;

struct RegisterCase {
  std::string Name;
  int MirrorOffset;
  std::vector<Access> Writes;
  std::vector<Byte> Bytes;  // what the memory holds afterwards
  int ScrollX = -1;         // -1: not checked
  int ScrollY = -1;
  int Toggle = -1;
  int SpriteAddress = -1;
};
void PrintTo(const RegisterCase& c, std::ostream* os) { *os << c.Name; }

class PictureRegisters : public ::testing::TestWithParam<RegisterCase> {};

TEST_P(PictureRegisters, Sequence) {
  const RegisterCase& c = GetParam();
  nes::MirrorOffset = c.MirrorOffset;
  for (const Access& w : c.Writes) nes::CpuWrite(w.Address, w.Value);
  for (const Byte& b : c.Bytes) {
    const char* area = b.Area == Vram ? "video memory $" : "sprite memory $";
    EXPECT_EQ(b.Area[b.Index], b.Value) << area << std::hex << b.Index;
  }
  if (c.ScrollX >= 0) {
    EXPECT_EQ(nes_ppu::PendingScrollX, c.ScrollX);
  }
  if (c.ScrollY >= 0) {
    EXPECT_EQ(nes_ppu::PendingScrollY, c.ScrollY);
  }
  if (c.Toggle >= 0) {
    EXPECT_EQ(nes_ppu::ScrollToggle, c.Toggle);
  }
  if (c.SpriteAddress >= 0) {
    EXPECT_EQ(nes_ppu::PpuRegisters[3], c.SpriteAddress);
  }
}

constexpr int Horizontal = 1024, Vertical = 2048;

INSTANTIATE_TEST_SUITE_P(
    Cases, PictureRegisters,
    ::testing::Values(
        // The Y scroll keeps 0-239; 240 and above are dropped, the toggle flips all the same.
        RegisterCase{"ScrollY239IsKept", Horizontal, {W(0x2005, 10), W(0x2005, 239)}, {}, 10, 239, 0},
        RegisterCase{"ScrollY240IsDropped", Horizontal, {W(0x2005, 10), W(0x2005, 239), W(0x2005, 11), W(0x2005, 240)},
                     {}, 11, 239, 0},
        // $2006 has no toggle of its own and leaves the scroll's alone.
        RegisterCase{"AddressWriteKeepsTheScrollToggle", Horizontal, {W(0x2005, 6), W(0x2006, 0x20), W(0x2005, 0x30)},
                     {}, 6, 0x30, 0},
        // $2004 stores at the sprite address and moves it on by one, past $FF to 0.
        RegisterCase{"SpriteDataAdvancesAndWraps", Horizontal, {W(0x2003, 0xFF), W(0x2004, 0x12), W(0x2004, 0x34)},
                     {{Sprites, 0xFF, 0x12}, {Sprites, 0x00, 0x34}}, -1, -1, -1, 1},
        // $3000-$3EFF are bytes of their own under either mirroring; the
        // nametables below them have their copies.
        RegisterCase{"Vertical3005HasNoCopy", Vertical, {W(0x2006, 0x30), W(0x2006, 0x05), W(0x2007, 0x77)},
                     {{Vram, 0x3005, 0x77}, {Vram, 0x2805, 0}, {Vram, 0x2005, 0}}},
        RegisterCase{"Horizontal3005HasNoCopy", Horizontal, {W(0x2006, 0x30), W(0x2006, 0x05), W(0x2007, 0x77)},
                     {{Vram, 0x3005, 0x77}, {Vram, 0x2405, 0}, {Vram, 0x2005, 0}}},
        RegisterCase{"Vertical2108IsCopiedTo2908", Vertical, {W(0x2006, 0x21), W(0x2006, 0x08), W(0x2007, 0x55)},
                     {{Vram, 0x2108, 0x55}, {Vram, 0x2908, 0x55}, {Vram, 0x2508, 0}}}),
    [](const ::testing::TestParamInfo<RegisterCase>& info) { return info.param.Name; });

// The $FF answer belongs to the first access of $2007 after $2006: a write
// uses it up, so the read after the write returns the byte at the address
// the write moved on to.
TEST(DataPort, AWriteUsesUpTheFirstReadAfterTheAddress) {
  nes::MirrorOffset = Horizontal;
  nes::VideoMemory[0x2109] = 0x42;
  nes::VideoMemory[0x210A] = 0x43;
  nes::CpuWrite(0x2006, 0x21);
  nes::CpuWrite(0x2006, 0x08);
  nes::CpuWrite(0x2007, 0x55);
  EXPECT_EQ(nes::CpuRead(0x2007), 0x42);
  EXPECT_EQ(nes::CpuRead(0x2007), 0x43);
  EXPECT_EQ(nes::VideoMemory[0x2108], 0x55);
  // Without the write the first read is the $FF answer, and does not move.
  nes::CpuWrite(0x2006, 0x21);
  nes::CpuWrite(0x2006, 0x09);
  EXPECT_EQ(nes::CpuRead(0x2007), 0xFF);
  EXPECT_EQ(nes::CpuRead(0x2007), 0x42);
}

// $2007 reads below $2000 come from the pattern tables the CHR windows show
// (CHR-ROM here), in both tables; from $2000 on they come from video memory.
TEST(DataPort, ReadsOfBothPatternTablesComeThroughTheChrWindows) {
  static uint8_t chr[0x2000];
  for (int a = 0; a < 0x2000; ++a) chr[a] = static_cast<uint8_t>(a * 7 + (a >> 8));
  for (auto& window : nes::ChrWindows) window = chr;  // the identity mapping of one 8 KB bank
  std::memset(nes::VideoMemory, 0xEE, 0x2000);
  nes::VideoMemory[0x2ABC] = 0x3C;
  for (uint16_t address : {0x0000, 0x0FFF, 0x1000, 0x1234, 0x1FFF, 0x2ABC}) {
    nes::CpuWrite(0x2006, static_cast<uint8_t>(address >> 8));
    nes::CpuWrite(0x2006, static_cast<uint8_t>(address));
    ASSERT_EQ(nes::CpuRead(0x2007), 0xFF);
    EXPECT_EQ(nes::CpuRead(0x2007), address < 0x2000 ? chr[address] : 0x3C) << std::hex << address;
  }
}

}  // namespace
