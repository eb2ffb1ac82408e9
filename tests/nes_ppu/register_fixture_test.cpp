// Fixtures that report register behaviour through cartridge RAM.
#include "nes_ppu/fixture_support.h"
#include "nes_ppu/ppu.h"
#include "nes_ppu/state.h"
#include "snd/sound.h"
#include "snd/state.h"

using fixture::CartRam;

namespace {

TEST(VramFixture, DataPortMirroringAndPalette) {
  fixture::Run("vram", 5);
  ASSERT_EQ(CartRam(0x0F), 0xA5) << "the fixture did not finish";
  struct Case {
    int Offset;
    uint8_t Expected;
    const char* What;
  } cases[] = {
      {0x00, 0xFF, "first read after $2006"},
      {0x01, 0x55, "second read: the byte written"},
      {0x02, 0xFF, "first read of the mirror"},
      {0x03, 0x55, "$2908 holds the $2108 write (vertical mirroring)"},
      {0x04, 0x66, "$2405 holds the $2C05 write"},
      {0x05, 0x00, "$3005 is not a copy of $2005"},
      {0x06, 0x77, "$3005 itself"},
      {0x07, 0x0F, "$3F00 sets entry 28"},
      {0x08, 0x0F, "$3F04 leaves entry 0"},
      {0x09, 0x30, "$3F04 sets entry 4"},
      {0x0A, 0x21, "$3F10 sets entry 4"},
      {0x0B, 0x21, "$3F10 sets entry 28"},
      {0x0C, 0xA7, "pattern reads come from CHR-ROM"},
      {0x0D, 0xA7, "a write below $2000 does not reach CHR-ROM"},
      {0x0E, 0x2C, "third read: the address moved by one per read after the first"},
      {0x10, 0xFF, "first read after $2006 with control bit 2 set"},
      {0x11, 0xB1, "second read: $2000"},
      {0x12, 0xB2, "third read: $2020, 32 on"},
  };
  for (const Case& c : cases) EXPECT_EQ(CartRam(c.Offset), c.Expected) << c.What;

  const uint8_t* vram = nes::VideoMemory;
  EXPECT_EQ(vram[0x2108], 0x55);
  EXPECT_EQ(vram[0x2908], 0x55);
  EXPECT_EQ(vram[0x2C05], 0x66);
  EXPECT_EQ(vram[0x2405], 0x66);
  EXPECT_EQ(vram[0x3005], 0x77);
  EXPECT_EQ(vram[0x2005], 0x00);
  EXPECT_EQ(vram[0x0123], 0x11) << "the write lands in video memory, unseen while CHR-ROM is mapped";
  // Palette entries: the eight multiples of 4 all hold the last $3F10 write.
  for (int entry = 0; entry < 32; entry += 4) EXPECT_EQ(nes_ppu::PaletteRam[entry], 0x21) << "entry " << entry;
  EXPECT_EQ(nes_ppu::PaletteRam[1], 0x2C);
  // Step of 32.
  EXPECT_EQ(vram[0x2200], 1);
  EXPECT_EQ(vram[0x2220], 2);
  EXPECT_EQ(vram[0x2240], 3);
  EXPECT_EQ(vram[0x2201], 0);
  EXPECT_EQ(nes_ppu::VramAddress, 0x2040) << "each read after the first moved the address by 32";
  // Scroll writes: a $2002 read does not reset the toggle; Y of 250 is dropped.
  EXPECT_EQ(nes_ppu::PendingScrollX, 0x0A);
  EXPECT_EQ(nes_ppu::PendingScrollY, 0x20);
  EXPECT_EQ(nes_ppu::ScrollToggle, 0);
}

}  // namespace

namespace {

// dma: phase n is reached after its DMA and lasts eight frames.
TEST(DmaFixture, CopiesFromWorkRamMirrorsAndPrgPages) {
  struct Phase {
    uint64_t Frames;
    int Number;
    uint8_t (*Byte)(int i);
    const char* What;
  } phases[] = {
      {4, 1, [](int i) { return static_cast<uint8_t>(i ^ 0x5A); }, "page $0A is work RAM page 2"},
      {13, 2, [](int i) { return static_cast<uint8_t>(i * 7 + 3); }, "page $C0 is the PRG window at $C000"},
      {22, 3, [](int i) { return static_cast<uint8_t>(255 - i); }, "page $7B is work RAM page 3, not cartridge RAM"},
  };
  for (const Phase& p : phases) {
    SCOPED_TRACE(p.What);
    fixture::Run("dma", p.Frames);
    ASSERT_EQ(CartRam(0), p.Number);
    int wrong = 0;
    for (int i = 0; i < 256; ++i) wrong += nes::SpriteMemory[i] != p.Byte(i);
    EXPECT_EQ(wrong, 0) << "sprite bytes differ from the source; byte 0 is $" << std::hex
                        << int(nes::SpriteMemory[0]);
    EXPECT_EQ(nes_ppu::PpuRegisters[3], 0) << "DMA leaves the sprite-memory address alone";
  }
}

// length: channel 0's counter (5) runs out and clears status bit 0; channel
// 1's, after a $4015 := 0, flips bit 1 on when it runs out.
TEST(LengthFixture, CounterRunningOutFlipsItsStatusBit) {
  // The counters live for the whole process; start from silence.
  for (uint8_t& c : snd::LengthCounters) c = 0;
  fixture::Run("length", 40);
  ASSERT_EQ(CartRam(0), 0xA5) << "the fixture did not finish";
  auto samples = [](int base) {
    std::vector<uint8_t> v;
    for (int i = 0; i < 12; ++i) v.push_back(CartRam(base + i));
    return v;
  };
  // The counter counts once per frame (every 244 lines) from wherever the
  // divider stands, so it runs out between the fourth and fifth sample.
  auto checkRunOut = [](const std::vector<uint8_t>& v, uint8_t before, uint8_t after) {
    size_t n = 0;
    while (n < v.size() && v[n] == before) ++n;
    EXPECT_TRUE(n == 4 || n == 5) << n << " samples before the flip";
    for (size_t i = n; i < v.size(); ++i) EXPECT_EQ(v[i], after) << "sample " << i;
  };
  {
    SCOPED_TRACE("channel 0");
    checkRunOut(samples(0x10), 0x01, 0x00);
  }
  {
    SCOPED_TRACE("channel 1 after $4015 := 0");
    checkRunOut(samples(0x20), 0x00, 0x02);
  }
}

// hidden: mask $10 hides the background; the fill index covers the frame
// and the one sprite lies over it.
TEST(HiddenBackgroundFixture, FillsAllColumnsWithIndex3E) {
  fixture::Run("hidden", 10);
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      const bool sprite = x >= 60 && x < 68 && y >= 50 && y < 58;
      ASSERT_EQ(fixture::Pixel(x, y), sprite ? 0x21 : 0x3E) << "at (" << x << ", " << y << ")";
    }
  }
}

}  // namespace
