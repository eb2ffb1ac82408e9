// The sprite renderer and the band's layers.
#include "nes_ppu/state.h"
#include "render_support.h"

using nes_ppu::RenderBand;
using nes_ppu::RenderSprites;
using render_test::Untouched;

namespace {

constexpr uint8_t Entry(int e) { return static_cast<uint8_t>(0x80 + e); }

class Sprites : public render_test::Picture {
 protected:
  void SetUp() override {
    Picture::SetUp();
    nes_ppu::PpuRegisters[1] = 0x10;  // sprites shown, background hidden
    for (int n = 0; n < 64; ++n) nes::SpriteMemory[4 * n] = 0xF0;
  }
  static void Put(int n, int y, int tile, int attributes, int x) {
    uint8_t* e = nes::SpriteMemory + 4 * n;
    e[0] = static_cast<uint8_t>(y);
    e[1] = static_cast<uint8_t>(tile);
    e[2] = static_cast<uint8_t>(attributes);
    e[3] = static_cast<uint8_t>(x);
  }
  // Line y holds, from column x, a ruler row: `count` pixels of value v and
  // then `rest` (what lay there before) up to x + 8.
  static bool RulerRow(int y, int x, int count, uint8_t v, uint8_t rest = Untouched) {
    for (int k = 0; k < 8; ++k) {
      if (At(x + k, y) != (k < count ? v : rest)) return false;
    }
    return true;
  }
};

TEST_F(Sprites, NineAndMoreOnOneLineAreAllDrawn) {
  SolidTile(0, 1, 1);
  for (int n = 0; n < 12; ++n) Put(n, 50, 1, 0, 20 * n);
  RenderSprites(50, 50);
  for (int n = 0; n < 12; ++n) EXPECT_TRUE(LineIs(50, 20 * n, 20 * n + 8, Entry(17))) << "sprite " << n;
  EXPECT_TRUE(LineIs(49, 0, 320, Untouched));
  EXPECT_TRUE(LineIs(51, 0, 320, Untouched)) << "only the band's lines";
}

TEST_F(Sprites, LowerNumberedSpritesAreInFront) {
  SolidTile(0, 1, 1);
  SolidTile(0, 2, 2);
  Put(5, 30, 2, 1, 30);
  Put(3, 30, 1, 2, 30);
  RenderSprites(0, 100);
  EXPECT_TRUE(LineIs(30, 30, 38, Entry(16 + 8 + 1)));
}

// The pair of tile $25 is $1240 (rows 0-7) and $1250 (rows 8-15); rulers of
// colour 1 and 2 show which pattern row lands on a line.
class TallSprites : public Sprites {
 protected:
  void SetUp() override {
    Sprites::SetUp();
    nes_ppu::PpuRegisters[0] = 0x20;
    RulerTile(0x1000, 0x24, 1);
    RulerTile(0x1000, 0x25, 2);
  }
};

TEST_F(TallSprites, PairOfTilesStartsAtTheEvenTile) {
  Put(0, 60, 0x25, 0, 100);
  RenderSprites(0, 200);
  for (int r = 0; r < 8; ++r) EXPECT_TRUE(RulerRow(60 + r, 100, r + 1, Entry(17))) << "row " << r;
  for (int r = 0; r < 8; ++r) EXPECT_TRUE(RulerRow(68 + r, 100, r + 1, Entry(18))) << "row " << 8 + r;
  EXPECT_TRUE(LineIs(76, 0, 320, Untouched));
}

TEST_F(TallSprites, VerticalFlipRunsBackwardsThroughBothTiles) {
  Put(0, 60, 0x25, 0x80, 100);
  RenderSprites(0, 200);
  for (int r = 0; r < 8; ++r) EXPECT_TRUE(RulerRow(60 + r, 100, 8 - r, Entry(18))) << "row " << r;
  for (int r = 0; r < 8; ++r) EXPECT_TRUE(RulerRow(68 + r, 100, 8 - r, Entry(17))) << "row " << 8 + r;
}

// A band from line 100 to 120 with the sprite at Y = 90: rows 10-15 on
// lines 100-105, plain and flipped.
TEST_F(TallSprites, BandStartingInsideTheSecondTile) {
  Put(0, 90, 0x25, 0x00, 40);
  Put(1, 90, 0x25, 0x80, 140);
  RenderBand(100, 120);
  for (int r = 10; r < 16; ++r) {
    EXPECT_TRUE(RulerRow(90 + r, 40, r - 8 + 1, Entry(18), 0x3E)) << "row " << r;
    EXPECT_TRUE(RulerRow(90 + r, 140, 8 - (r - 8), Entry(17), 0x3E)) << "flipped row " << r;
  }
  EXPECT_TRUE(LineIs(99, 0, 320, Untouched));
  EXPECT_TRUE(LineIs(106, 40, 48, 0x3E)) << "below the sprite: the fill";
}

TEST_F(TallSprites, BandStartingAtTheSecondTile) {
  Put(0, 92, 0x25, 0x00, 40);
  Put(1, 92, 0x25, 0x80, 140);
  RenderSprites(100, 101);
  EXPECT_TRUE(RulerRow(100, 40, 1, Entry(18)));
  EXPECT_TRUE(RulerRow(101, 40, 2, Entry(18)));
  EXPECT_TRUE(RulerRow(100, 140, 8, Entry(17)));
  EXPECT_TRUE(RulerRow(101, 140, 7, Entry(17)));
}

TEST_F(Sprites, RangeTestAgainstTheBand) {
  RulerTile(0, 1, 3);
  Put(0, 92, 1, 0, 10);   // last row on line 99
  Put(1, 120, 1, 0, 30);  // row 0 on line `end`
  Put(2, 93, 1, 0, 50);   // last row on line 100
  RenderSprites(100, 120);
  EXPECT_EQ(Count(99, 0, 320, Untouched), 320);
  EXPECT_TRUE(LineIs(100, 0, 50, Untouched)) << "sprite 0 ends before the band";
  EXPECT_TRUE(RulerRow(100, 50, 8, Entry(19))) << "sprite 2's row 7";
  EXPECT_TRUE(RulerRow(120, 30, 1, Entry(19))) << "sprite 1's row 0 on the extra line";
  EXPECT_TRUE(LineIs(121, 0, 320, Untouched));
}

TEST_F(Sprites, BottomOfTheFrame) {
  RulerTile(0, 1, 1);
  Put(0, 236, 1, 0, 0);
  for (int n = 1; n < 17; ++n) Put(n, 239 + n, 1, 0, 8 * n);  // Y 240-255
  RenderBand(0, 238);
  for (int r = 0; r < 4; ++r) EXPECT_TRUE(RulerRow(236 + r, 0, r + 1, Entry(17), 0x3E)) << "row " << r;
  EXPECT_EQ(Count(239, 8, 320, 0x3E), 312) << "sprites at Y 240 and more never show";
}

TEST_F(TallSprites, TallSpriteAtTheBottomStopsAtLine239) {
  Put(0, 232, 0x25, 0x80, 0);
  RenderBand(0, 238);
  for (int r = 0; r < 8; ++r) EXPECT_TRUE(RulerRow(232 + r, 0, 8 - r, Entry(18), 0x3E)) << "row " << r;
}

TEST_F(Sprites, FlipsMirrorRowsAndColumns) {
  RulerTile(0, 1, 1);
  Put(0, 10, 1, 0x40, 20);
  Put(1, 10, 1, 0xC0, 40);
  RenderSprites(0, 30);
  for (int r = 0; r < 8; ++r) {
    EXPECT_EQ(Count(10 + r, 20, 28, Entry(17)), r + 1);
    EXPECT_EQ(At(27, 10 + r), Entry(17)) << "horizontal flip starts at the right";
    EXPECT_EQ(At(20, 10 + r), r == 7 ? Entry(17) : Untouched);
    EXPECT_EQ(Count(10 + r, 40, 48, Entry(17)), 8 - r) << "both flips";
    EXPECT_EQ(At(47, 10 + r), Entry(17));
  }
}

TEST_F(Sprites, RightEdgeHasNoWrap) {
  SolidTile(0, 1, 1);
  Put(0, 10, 1, 0, 250);
  RenderSprites(10, 10);
  EXPECT_TRUE(LineIs(10, 250, 258, Entry(17)));
  EXPECT_TRUE(LineIs(10, 258, 320, Untouched));
  EXPECT_TRUE(LineIs(10, 0, 8, Untouched));
}

TEST_F(Sprites, ControlBitThreeSelectsThePatternTable) {
  SolidTile(0x0000, 1, 1);
  SolidTile(0x1000, 1, 2);
  Put(0, 10, 1, 0, 0);
  RenderSprites(10, 10);
  EXPECT_EQ(At(0, 10), Entry(17));
  nes_ppu::PpuRegisters[0] = 0x08;
  RenderSprites(10, 10);
  EXPECT_EQ(At(0, 10), Entry(18));
}

// Control bit 5 alone makes sprites 16 lines high: whatever the other bits
// of $2000 say, a sprite covers 8 lines from its Y without it and 16 with it.
TEST_F(Sprites, OnlyControlBitFiveMakesSpritesSixteenLinesHigh) {
  SolidTile(0x0000, 2, 1);
  SolidTile(0x0000, 3, 1);  // tile 2's pair for 8x16 sprites
  SolidTile(0x1000, 2, 1);
  Put(0, 40, 2, 0, 60);
  for (int control = 0; control < 0x100; ++control) {
    for (int y = 0; y < 240; ++y) std::memset(nes_ppu::LineTable[y], Untouched, 320);
    nes_ppu::PpuRegisters[0] = static_cast<uint8_t>(control);
    RenderSprites(0, 239);
    int first = -1, lines = 0;
    for (int y = 0; y < 240; ++y) {
      if (At(60, y) == Untouched) continue;
      if (first < 0) first = y;
      ++lines;
    }
    EXPECT_EQ(first, 40) << "control $" << std::hex << control;
    EXPECT_EQ(lines, (control & 0x20) ? 16 : 8) << "control $" << std::hex << control;
  }
}

// Colour number 0 is transparent, so entries 16, 20, 24 and 28 never show.
TEST_F(Sprites, ColourZeroIsTransparentInEveryPalette) {
  // Tile 1: columns in colour numbers 0, 1, 2, 3, 0, 1, 2, 3.
  uint8_t* p = nes::VideoMemory + 16;
  std::memset(p, 0x55, 8);
  std::memset(p + 8, 0x33, 8);
  for (int pal = 0; pal < 4; ++pal) Put(pal, 20, 1, pal, 10 * pal);
  RenderSprites(0, 40);
  for (int pal = 0; pal < 4; ++pal) {
    for (int k = 0; k < 8; ++k) {
      const int c = k & 3;
      EXPECT_EQ(At(10 * pal + k, 25), c ? Entry(16 + 4 * pal + c) : Untouched) << "palette " << pal << " column " << k;
    }
  }
}

TEST_F(Sprites, LayersAndMask) {
  SolidTile(0, 1, 1);
  Put(0, 10, 1, 0, 10);
  struct Case {
    uint8_t Mask, BackgroundLayer, SpriteLayer;
    uint8_t Sprite, Elsewhere;
  } cases[] = {
      {0x18, 0, 1, Entry(17), 0x3E},       // background layer off: sprites over the fill
      {0x18, 1, 0, Entry(0), Entry(0)},    // sprite layer off
      {0x08, 1, 1, Entry(0), Entry(0)},    // mask bit 4 clear
      {0x10, 1, 1, Entry(17), 0x3E},       // background hidden by the mask
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mask $" << std::hex << int(c.Mask) << " layers " << int(c.BackgroundLayer)
                                      << int(c.SpriteLayer));
    nes_ppu::PpuRegisters[1] = c.Mask;
    nes_ppu::BackgroundLayerOn = c.BackgroundLayer;
    nes_ppu::SpriteLayerOn = c.SpriteLayer;
    RenderBand(0, 20);
    EXPECT_TRUE(LineIs(12, 10, 18, c.Sprite));
    EXPECT_TRUE(LineIs(12, 20, 256, c.Elsewhere));
  }
}

TEST_F(Sprites, NothingIsDrawnWithoutAFrameBuffer) {
  SolidTile(0, 1, 1);
  Put(0, 10, 1, 0, 10);
  nes_ppu::FrameBuffer = nullptr;
  nes_ppu::FillLineTable();
  RenderBand(0, 238);  // must not touch memory
  EXPECT_EQ(nes_ppu::LineTable[0], nullptr);
}

}  // namespace

namespace {

// Lines past 239 do not exist: calls reaching beyond the frame stop there
// (the sanitizer build checks that nothing is touched beyond it).
TEST_F(TallSprites, CallsReachingPastTheFrameStopAtLine239) {
  Put(0, 236, 0x25, 0, 0);
  Put(1, 250, 0x25, 0, 20);
  RenderSprites(230, 300);
  for (int r = 0; r < 4; ++r) EXPECT_TRUE(RulerRow(236 + r, 0, r + 1, Entry(17))) << "row " << r;
  EXPECT_TRUE(LineIs(239, 20, 28, Untouched));
  nes_ppu::PpuRegisters[1] = 0x08;
  nes_ppu::ScrollY = 100;
  nes_ppu::RenderBackground(237, 300);
  nes_ppu::PpuRegisters[1] = 0x00;
  nes_ppu::RenderBackground(238, 300);
  EXPECT_TRUE(LineIs(239, 0, 320, 0x3E));
}

}  // namespace
