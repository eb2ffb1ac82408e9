// The renderer against a plain one written pixel by pixel from the drawing
// rules, over long random runs: bands of every length at every scroll,
// with the program changing pattern bytes, names, attributes, palette
// entries, the pattern windows, the control bits and the sprites between
// them. The renderer keeps the tile rows it drew; the plain one keeps
// nothing, so any row kept past a change shows as a difference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "nes/rom.h"
#include "nes_ppu/state.h"
#include "render_support.h"

namespace {

using render_test::WritePpu;

class PlainPicture {
 public:
  PlainPicture() : pixels_(320 * 240, render_test::Untouched) {}

  void Band(int first, int last) {
    const int end = last + 1;
    if (nes_ppu::BackgroundLayerOn) {
      Background(first, end);
    } else {
      Fill(first, end);
    }
    if (nes_ppu::SpriteLayerOn && (nes_ppu::PpuRegisters[1] & 0x10)) Sprites(first, end);
  }

  bool SameAs(int& x, int& y) const {
    for (y = 0; y < 240; ++y) {
      for (x = 0; x < 320; ++x) {
        if (pixels_[320 * y + x] != nes_ppu::LineTable[y][x]) return false;
      }
    }
    return true;
  }

 private:
  static uint8_t Pattern(int address) { return nes::ChrWindows[address >> 10][address]; }
  void Set(int line, int column, uint8_t value) {
    if (line >= 0 && line < 240) pixels_[320 * line + column] = value;
  }
  void Fill(int first, int end) {
    for (int line = std::max(first, 0); line <= std::min(end, 239); ++line) {
      for (int x = 0; x < 320; ++x) Set(line, x, 0x3E);
    }
  }

  void Background(int first, int end) {
    const uint8_t control = nes_ppu::PpuRegisters[0];
    if (!(nes_ppu::PpuRegisters[1] & 0x08)) {
      Fill(first, end);
      return;
    }
    first = std::max(first, 0);
    if (first > 239) return;
    int base = (control & 0x10) ? 0x1000 : 0;
    const int y = nes_ppu::ScrollY + first;
    const int fine = y & 7;
    base += fine;
    int row = y >> 3;
    int table = 0x2000 + 0x400 * (control & 3);
    int line = first;
    int lines = 8 - fine;
    do {
      int column = nes_ppu::ScrollX >> 3;
      if (row >= 30) {
        row -= 30;
        table ^= 0x800;
      }
      int rowTable = table;
      for (int t = 0, x = 0; t < 33; ++t, x += 8) {
        const int tile = nes::VideoMemory[rowTable + 32 * row + column];
        const int attribute = nes::VideoMemory[rowTable + 0x3C0 + 8 * (row >> 2) + (column >> 2)];
        const int palette = 4 * ((attribute >> ((column & 2) + 2 * (row & 2))) & 3);
        for (int r = 0; r < lines; ++r) {
          const int low = Pattern(16 * tile + base + r);
          const int high = Pattern(16 * tile + base + r + 8);
          for (int k = 0; k < 8; ++k) {
            const int colour = 2 * ((high >> (7 - k)) & 1) + ((low >> (7 - k)) & 1);
            Set(line + r, x + k, nes_ppu::PaletteRam[palette + colour]);
          }
        }
        if (++column == 32) {
          column = 0;
          rowTable ^= 0x400;
        }
      }
      line += lines;
      base &= ~7;
      lines = std::min(end - line, 8);
      ++row;
    } while (line < end);
  }

  void Sprites(int first, int end) {
    const uint8_t control = nes_ppu::PpuRegisters[0];
    const int height = (control & 0x20) ? 16 : 8;
    const int base = (control & 0x08) ? 0x1000 : 0;
    for (int n = 63; n >= 0; --n) {
      const uint8_t* entry = nes::SpriteMemory + 4 * n;
      const int y = entry[0], tile = entry[1], attributes = entry[2], x = entry[3];
      if (y > end || y + height - 1 < first) continue;
      const int palette = 16 + 4 * (attributes & 3);
      int address = height == 16 ? 0x1000 * (tile & 1) + 32 * (tile >> 1) : 16 * tile + base;
      int step = 1;
      if (attributes & 0x80) {
        step = -1;
        address += height == 16 ? 23 : 7;
      }
      const int r0 = std::max(0, first - y);
      address += r0 * step;
      if (r0 > 8) address += 8 * step;
      for (int r = r0; r < std::min(height, end - y + 1); ++r) {
        if (r == 8) address += 8 * step;
        const int low = Pattern(address), high = Pattern(address + 8);
        address += step;
        for (int k = 0; k < 8; ++k) {
          const int colour = 2 * ((high >> (7 - k)) & 1) + ((low >> (7 - k)) & 1);
          if (colour != 0) Set(y + r, (attributes & 0x40) ? x + 7 - k : x + k, nes_ppu::PaletteRam[palette + colour]);
        }
      }
    }
  }

  std::vector<uint8_t> pixels_;
};

class BandEquivalence : public render_test::Picture, public testing::WithParamInterface<int> {};

TEST_P(BandEquivalence, RandomBandsAndChangesDrawAsThePlainRenderer) {
  std::mt19937 random(static_cast<unsigned>(GetParam()));
  auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  // A second set of pattern bytes for the windows to switch to.
  static uint8_t bank[0x2000];
  for (auto& b : bank) b = static_cast<uint8_t>(random());
  for (int a = 0; a < 0x3000; ++a) nes::VideoMemory[a] = static_cast<uint8_t>(random());
  // Few different tiles, so that rows repeat and tiles are reused.
  for (int a = 0x2000; a < 0x3000; ++a) {
    if ((a & 0x3FF) < 0x3C0) nes::VideoMemory[a] &= 0x0F;
  }
  for (int e = 0; e < 32; ++e) nes_ppu::PaletteRam[e] = static_cast<uint8_t>(random() & 0x3F);
  for (int i = 0; i < 256; ++i) nes::SpriteMemory[i] = static_cast<uint8_t>(random());
  nes_ppu::PatternsChanged();
  nes::MirrorOffset = (GetParam() & 1) ? 0x400 : 0x800;
  nes_ppu::PpuRegisters[1] = 0x18;
  PlainPicture plain;

  for (int step = 0; step < 3000; ++step) {
    switch (below(12)) {
      case 0: WritePpu(static_cast<uint16_t>(below(0x2000)), static_cast<uint8_t>(random())); break;
      case 1:
      case 2: {  // a name or an attribute byte
        const int offset = below(0x400);
        WritePpu(static_cast<uint16_t>(0x2000 + 0x400 * below(4) + offset),
                 static_cast<uint8_t>(offset < 0x3C0 ? random() & 0x0F : random()));
        break;
      }
      case 3:
        if (below(4) == 0) WritePpu(static_cast<uint16_t>(0x3F00 + below(32)), static_cast<uint8_t>(random() & 0x3F));
        break;
      case 4: nes::ChrWindows[below(8)] = below(2) ? bank : nes::VideoMemory; break;
      case 5: nes_ppu::PpuRegisters[0] = static_cast<uint8_t>(random() & 0x3B); break;
      case 6: nes::SpriteMemory[below(256)] = static_cast<uint8_t>(random()); break;
      case 7:
        if (below(8) == 0) nes_ppu::PpuRegisters[1] = static_cast<uint8_t>(random() & 0x18);
        break;
      default: break;  // only the scroll changes
    }
    nes_ppu::ScrollX = static_cast<uint8_t>(random());
    nes_ppu::ScrollY = static_cast<uint8_t>(below(240));
    // Mostly short bands, as a program that changes the scroll on every
    // line draws them; some long ones.
    const int first = below(241);
    const int last = below(4) == 0 ? first - 1 + below(241 - first) : std::min(238, first - 1 + below(3));
    nes_ppu::RenderBand(first, last);
    plain.Band(first, last);
    int x = 0, y = 0;
    ASSERT_TRUE(plain.SameAs(x, y)) << "step " << step << ": band " << first << "-" << last << " differs at (" << x
                                    << ", " << y << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, BandEquivalence, testing::Values(1, 2, 3, 4));

}  // namespace

namespace {

// The frame's bands as the scanline step draws them (DrawBand), against
// the same bands drawn one by one (RenderBand): bands one to a few lines
// long from line 0 to line 238, sometimes after the empty band a scroll
// change at line 0 draws, and sometimes followed by the band of lines up
// to 237 alone that a scroll change on line 238 draws after skipped frames,
// with the sprites, the palettes, the control and mask bits, the layers,
// the scroll and the pattern windows (CHR-ROM, or CHR-RAM now and then)
// changing between bands. At the end of each frame
// both pictures must be the same.
class FrameBands : public render_test::Picture, public testing::WithParamInterface<int> {};

struct Saved {
  std::vector<uint8_t> Video, Sprites;
  uint8_t Ppu[4];
  uint8_t* Windows[8];
  uint8_t Layers[2];
  uint8_t Scroll[2];
  static Saved Take() {
    Saved s;
    s.Video.assign(nes::VideoMemory, nes::VideoMemory + 0x4000);
    s.Sprites.assign(nes::SpriteMemory, nes::SpriteMemory + 256);
    std::memcpy(s.Ppu, nes_ppu::PpuRegisters, 4);
    std::memcpy(s.Windows, nes::ChrWindows, sizeof s.Windows);
    s.Layers[0] = nes_ppu::BackgroundLayerOn;
    s.Layers[1] = nes_ppu::SpriteLayerOn;
    s.Scroll[0] = nes_ppu::ScrollX;
    s.Scroll[1] = nes_ppu::ScrollY;
    return s;
  }
  void Put() const {
    std::memcpy(nes::VideoMemory, Video.data(), Video.size());
    std::memcpy(nes::SpriteMemory, Sprites.data(), Sprites.size());
    std::memcpy(nes_ppu::PpuRegisters, Ppu, 4);
    std::memcpy(nes::ChrWindows, Windows, sizeof Windows);
    nes_ppu::BackgroundLayerOn = Layers[0];
    nes_ppu::SpriteLayerOn = Layers[1];
    nes_ppu::ScrollX = Scroll[0];
    nes_ppu::ScrollY = Scroll[1];
    nes_ppu::PatternsChanged();
    nes_ppu::SpritesChanged();
  }
};

TEST_P(FrameBands, AFramesBandsDrawAsBandByBand) {
  static uint8_t rom[0x4000];
  std::mt19937 fill(static_cast<unsigned>(GetParam()));
  for (auto& b : rom) b = static_cast<uint8_t>(fill());
  // The image is this test's, and goes with it however the test ends.
  struct RomInstalled {
    RomInstalled() {
      nes::ChrRom = rom;
      nes::ChrRomSize = sizeof rom;
      nes::ChrCount = 2;
    }
    ~RomInstalled() {
      nes_ppu::ForgetHeldSprites();
      nes::ChrRom = nullptr;
      nes::ChrRomSize = 0;
      nes::ChrCount = 0;
    }
  } installed;
  auto romWindows = [](int half) {
    for (int w = 0; w < 8; ++w) nes::ChrWindows[w] = rom + 0x2000 * half;
  };
  romWindows(0);
  for (int a = 0x2000; a < 0x3000; ++a) nes::VideoMemory[a] = static_cast<uint8_t>(fill() & ((a & 0x3FF) < 0x3C0 ? 0x3F : 0xFF));
  for (int e = 0; e < 32; ++e) nes_ppu::PaletteRam[e] = static_cast<uint8_t>(fill() & 0x3F);
  for (int i = 0; i < 256; ++i) nes::SpriteMemory[i] = static_cast<uint8_t>(fill());
  nes::MirrorOffset = 0x800;
  nes_ppu::PpuRegisters[1] = 0x18;

  for (int frame = 0; frame < 40; ++frame) {
    const Saved start = Saved::Take();
    std::vector<uint8_t> pictures[2];
    for (int way = 0; way < 2; ++way) {
      start.Put();
      for (int y = 0; y < 240; ++y) std::memset(nes_ppu::LineTable[y], render_test::Untouched, 320);
      std::mt19937 random(static_cast<unsigned>(1000 * GetParam() + frame));
      auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
      auto band = [&](int first, int last, bool bandsFollow) {
        if (way == 0) {
          nes_ppu::RenderBand(first, last);
        } else {
          nes_ppu::DrawBand(first, last, bandsFollow);
        }
      };
      if (below(3) == 0) band(0, -1, true);
      int first = 0;
      while (first <= 238) {
        // Mostly one to three lines, as a raster effect draws them; now
        // and then a long band.
        const int lines = below(8) == 0 ? 1 + below(60) : 1 + below(3);
        const int last = std::min(238, first + lines - 1);
        band(first, last, last < 238);
        first = last + 1;
        switch (below(16)) {  // what the program changes before the next band
          case 0:  // a sprite byte through $2003 and $2004, or now and then a DMA from work RAM
            if (below(4) == 0) {
              for (int i = 0; i < 256; ++i) nes::WorkRam[0x200 + i] = static_cast<uint8_t>(random());
              nes_ppu::SpriteDma(2);
            } else {
              nes_ppu::PpuRegisters[nes_ppu::PpuSpriteAddress] = static_cast<uint8_t>(below(256));
              nes_ppu::WriteSpriteData(static_cast<uint8_t>(random()));
            }
            break;
          case 1: nes_ppu::PaletteRam[16 + below(16)] = static_cast<uint8_t>(random() & 0x3F); break;
          case 2: nes_ppu::PaletteRam[below(16)] = static_cast<uint8_t>(random() & 0x3F); break;
          case 3: nes_ppu::PpuRegisters[0] = static_cast<uint8_t>(random() & 0x3B); break;
          case 4: nes_ppu::PpuRegisters[1] = static_cast<uint8_t>(random() & 0x18); break;
          case 5: nes_ppu::SpriteLayerOn = static_cast<uint8_t>(below(4) != 0); break;
          case 6: nes_ppu::BackgroundLayerOn = static_cast<uint8_t>(below(4) != 0); break;
          case 7: romWindows(below(2)); break;
          case 8: nes::ChrWindows[below(8)] = below(2) ? nes::VideoMemory : rom; break;
          case 9: WritePpu(static_cast<uint16_t>(below(0x2000)), static_cast<uint8_t>(random())); break;
          default:
            nes_ppu::ScrollX = static_cast<uint8_t>(random());
            nes_ppu::ScrollY = static_cast<uint8_t>(below(240));
            break;
        }
      }
      // Now and then the frames that follow are skipped, and as they end a
      // scroll change on line 238 draws the band before it, alone, over
      // the picture: the last band of its frame though it ends on line 237.
      if (below(3) == 0) {
        // Mostly within one tile row, as on a line-by-line raster effect.
        const int from = below(2) ? 237 - below(8) : below(238);
        band(from, 237, false);
      }
      for (int y = 0; y < 240; ++y) pictures[way].insert(pictures[way].end(), nes_ppu::LineTable[y], nes_ppu::LineTable[y] + 320);
    }
    size_t at = 0;
    while (at < pictures[0].size() && pictures[0][at] == pictures[1][at]) ++at;
    ASSERT_EQ(at, pictures[0].size()) << "frame " << frame << ": first differs at (" << at % 320 << ", " << at / 320 << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, FrameBands, testing::Values(1, 2, 3, 4, 5, 6));

}  // namespace

namespace {

// Power-on forgets the kept rows and looks, and so what the last band of
// the frame was drawn from: the looks are numbered afresh, and a number
// that named the look of the last band before may name another by the
// next frame band.
class BandsAfterPowerOn : public render_test::Picture {};

TEST_F(BandsAfterPowerOn, AFrameBandWithTheStateOfTheLastOneBeforeIsDrawnAfresh) {
  nes_ppu::PpuRegisters[nes_ppu::PpuMask] = nes_ppu::MaskShowBackground;
  nes_ppu::ForgetDrawnTiles();
  nes_ppu::PatternsChanged();
  nes_ppu::DrawBand(0, 0, true);  // colour 0 of tile 0 everywhere: entry 0
  ASSERT_EQ(At(0, 0), 0x80);

  nes_ppu::ForgetDrawnTiles();
  nes_ppu::PatternsChanged();  // the pattern count back where it was at that band
  nes_ppu::PaletteRam[0] = 0x90;
  nes_ppu::RenderBand(0, 0);  // another look, numbered as the first one was
  ASSERT_EQ(At(0, 0), 0x90);

  nes_ppu::PaletteRam[0] = 0x80;  // the first band's state again
  nes_ppu::DrawBand(0, 0, true);
  EXPECT_EQ(At(0, 0), 0x80);
  EXPECT_EQ(At(255, 0), 0x80);
}

}  // namespace
