// The background renderer: tile rows, scrolling, attributes, the fill.
#include "nes/rom.h"
#include "nes_ppu/state.h"
#include "render_support.h"

#include <functional>
#include <string>
#include <vector>

#include "nes/cartridge.h"
#include "nes/savestate.h"
#include "nes_mmc/mapper.h"
#include "temp_folder.h"

using nes_ppu::RenderBackground;
using nes_ppu::RenderBand;
using render_test::Untouched;
using render_test::WritePpu;

namespace {

constexpr uint8_t Entry(int e) { return static_cast<uint8_t>(0x80 + e); }

class Background : public render_test::Picture {
 protected:
  void SetUp() override {
    Picture::SetUp();
    nes_ppu::PpuRegisters[1] = 0x08;  // background shown
  }
};

// Attribute byte $E4 gives the four 16x16 quadrants of a 32x32 area the
// palettes 0, 1, 2 and 3; colour number 0 is each palette's own entry 0.
TEST_F(Background, AttributeQuadrantsSelectThePalette) {
  SolidTile(0, 1, 3);
  FillNames(0x2000, 1);
  nes::VideoMemory[0x23C0] = 0xE4;
  nes::VideoMemory[0x23C1] = 0x1B;  // the next area to the right: 3, 2, 1, 0
  RenderBand(0, 31);
  struct Case {
    int X, Y, Palette;
  } cases[] = {{0, 0, 0}, {16, 0, 1}, {0, 16, 2}, {16, 16, 3}, {15, 15, 0}, {31, 31, 3},
               {32, 0, 3}, {48, 0, 2}, {32, 16, 1}, {48, 16, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(At(c.X, c.Y), Entry(4 * c.Palette + 3)) << "(" << c.X << ", " << c.Y << ")";
  }
  // A blank tile shows entry 0 of its palette, not the backdrop of palette 0.
  SetName(0x2000, 0, 2, 0);  // columns 16-23, palette 1
  RenderBand(0, 7);
  EXPECT_TRUE(LineIs(3, 16, 24, Entry(4)));
}

TEST_F(Background, ControlSelectsNametableAndPatternTable) {
  for (int n = 0; n < 4; ++n) {
    SolidTile(0x0000, 1 + n, 1 + (n % 3));
    SolidTile(0x1000, 1 + n, 3 - (n % 3));
    SetName(0x2000 + 0x400 * n, 0, 0, static_cast<uint8_t>(1 + n));
  }
  for (int control = 0; control < 0x20; control += 0x01) {
    if (control & 0x0C) continue;  // bits 2-3 do not concern the background
    nes_ppu::PpuRegisters[0] = static_cast<uint8_t>(control);
    RenderBand(0, 7);
    const int n = control & 3;
    const int c = (control & 0x10) ? 3 - (n % 3) : 1 + (n % 3);
    EXPECT_EQ(At(0, 0), Entry(c)) << "control $" << std::hex << control;
  }
}

TEST_F(Background, HorizontalScrollMovesWholeTiles) {
  for (int column = 0; column < 32; ++column) {
    SolidTile(0, column, column % 4);
    SetName(0x2000, 0, column, static_cast<uint8_t>(column));
  }
  SolidTile(0, 40, 3);
  SetName(0x2400, 0, 0, 40);  // column 0 of the table to the right
  // Scroll 0: columns 256-263 show the right-hand table's column 0.
  RenderBand(0, 7);
  EXPECT_TRUE(LineIs(0, 256, 264, Entry(3)));
  EXPECT_TRUE(LineIs(0, 264, 320, Untouched)) << "columns 264-319 are not drawn";
  EXPECT_TRUE(LineIs(0, 8, 16, Entry(1)));

  nes_ppu::ScrollX = 8;
  RenderBand(0, 7);
  std::vector<uint8_t> eight(nes_ppu::LineTable[0], nes_ppu::LineTable[0] + 320);
  EXPECT_TRUE(LineIs(0, 0, 8, Entry(1))) << "tile column 1 at the left edge";
  EXPECT_TRUE(LineIs(0, 248, 256, Entry(3))) << "the right table's column 0";
  nes_ppu::ScrollX = 13;
  RenderBand(0, 7);
  EXPECT_EQ(std::vector<uint8_t>(nes_ppu::LineTable[0], nes_ppu::LineTable[0] + 320), eight)
      << "the low three bits of the scroll are not used";
}

// Tile rows alternate between rulers of colour 1 (even rows) and 2 (odd),
// so a line shows which picture row it holds.
class Rulers : public Background {
 protected:
  void SetUp() override {
    Background::SetUp();
    RulerTile(0, 1, 1);
    RulerTile(0, 2, 2);
    for (int table = 0x2000; table < 0x3000; table += 0x400) {
      for (int row = 0; row < 30; ++row) {
        for (int column = 0; column < 32; ++column) SetName(table, row, column, (row & 1) ? 2 : 1);
      }
    }
  }
  // Line y shows pattern row `patternRow` of a ruler of colour c.
  bool Shows(int y, int patternRow, int c) {
    for (int tile = 0; tile < 33; ++tile) {
      for (int k = 0; k < 8; ++k) {
        if (At(8 * tile + k, y) != (k <= patternRow ? Entry(c) : Entry(0))) return false;
      }
    }
    return true;
  }
};

TEST_F(Rulers, FineVerticalScrollShortensTheFirstTileRow) {
  nes_ppu::ScrollY = 5;
  RenderBand(0, 20);
  EXPECT_TRUE(Shows(0, 5, 1));
  EXPECT_TRUE(Shows(2, 7, 1));
  EXPECT_TRUE(Shows(3, 0, 2)) << "line 3 starts tile row 1";
  EXPECT_TRUE(Shows(10, 7, 2));
  EXPECT_TRUE(Shows(11, 0, 1));
  EXPECT_TRUE(Shows(20, 1, 2)) << "the last tile row is cut at the band's end";
  EXPECT_TRUE(LineIs(21, 0, 320, Untouched));
}

TEST_F(Rulers, BandStartingMidwayUsesScrollPlusFirstLine) {
  nes_ppu::ScrollY = 20;
  RenderBand(100, 110);  // picture rows 120-131
  EXPECT_TRUE(LineIs(99, 0, 320, Untouched));
  EXPECT_TRUE(Shows(100, 0, 2)) << "row 120: tile row 15, pattern row 0";
  EXPECT_TRUE(Shows(108, 0, 1));
  EXPECT_TRUE(Shows(110, 2, 1));
  EXPECT_TRUE(LineIs(111, 0, 320, Untouched));
}

TEST_F(Rulers, RowsPastTheTableContinueInTheTableBelow) {
  SolidTile(0, 3, 3);
  FillNames(0x2800, 3);
  FillNames(0x2C00, 3);
  // Scroll 239 from line 238: picture row 477, tile row 59, that is row 29
  // of the table below.
  nes_ppu::ScrollY = 239;
  RenderBand(238, 238);
  EXPECT_TRUE(LineIs(237, 0, 320, Untouched));
  EXPECT_TRUE(LineIs(238, 0, 264, Entry(3)));
  EXPECT_TRUE(LineIs(239, 0, 264, Entry(3)));
  // From line 0 the same scroll reaches the table below on line 1.
  RenderBand(0, 20);
  EXPECT_TRUE(Shows(0, 7, 2)) << "row 29 of the base table";
  EXPECT_TRUE(LineIs(1, 0, 264, Entry(3)));
  EXPECT_TRUE(LineIs(20, 0, 264, Entry(3)));
}

TEST_F(Rulers, ClosingBandLeavesLine239UnlessItsFirstRowReachesIt) {
  RenderBand(0, 238);
  EXPECT_TRUE(Shows(238, 6, 2)) << "tile row 29, pattern row 6";
  EXPECT_TRUE(LineIs(239, 0, 320, Untouched));
  RenderBand(235, 238);  // the first row, lines 235-239, is drawn whole
  EXPECT_TRUE(Shows(239, 7, 2));
}

TEST_F(Rulers, BandOfNoLinesStillDrawsItsFirstTileRow) {
  nes_ppu::ScrollY = 3;
  RenderBackground(0, 0);
  EXPECT_TRUE(Shows(0, 3, 1));
  EXPECT_TRUE(Shows(4, 7, 1));
  EXPECT_TRUE(LineIs(5, 0, 320, Untouched));
}

TEST_F(Background, HiddenBackgroundFillsTheBandAndOneLineMore) {
  nes_ppu::PpuRegisters[1] = 0x00;
  RenderBand(10, 20);
  EXPECT_TRUE(LineIs(9, 0, 320, Untouched));
  for (int y = 10; y <= 21; ++y) EXPECT_TRUE(LineIs(y, 0, 320, 0x3E)) << "line " << y;
  EXPECT_TRUE(LineIs(22, 0, 320, Untouched));
  RenderBackground(0, 0);
  EXPECT_TRUE(LineIs(0, 0, 320, 0x3E));
  EXPECT_TRUE(LineIs(1, 0, 320, Untouched));
}

TEST_F(Background, BackgroundLayerOffFillsWhateverTheMask) {
  SolidTile(0, 1, 1);
  FillNames(0x2000, 1);
  nes_ppu::BackgroundLayerOn = 0;
  RenderBand(0, 9);
  for (int y = 0; y <= 10; ++y) EXPECT_TRUE(LineIs(y, 0, 320, 0x3E)) << "line " << y;
  EXPECT_TRUE(LineIs(11, 0, 320, Untouched));
}

TEST_F(Background, PaletteBytesReachThePictureUnmasked) {
  SolidTile(0, 1, 2);
  FillNames(0x2000, 1);
  FillNames(0x2400, 1);  // the 33rd tile
  nes_ppu::PaletteRam[2] = 0xC7;
  RenderBand(0, 0);
  EXPECT_TRUE(LineIs(0, 0, 264, 0xC7));
}

// Every draw shows the pattern bytes, palette entries and pattern windows
// as they are when it is drawn, however often the same tiles were drawn
// before.
TEST_F(Background, EachDrawShowsThePatternsAndPaletteAsTheyAreThen) {
  SolidTile(0, 1, 1);
  FillNames(0x2000, 1);
  RenderBand(0, 7);
  EXPECT_EQ(At(0, 0), Entry(1));
  SolidTile(0, 1, 2);  // CHR-RAM written
  RenderBand(0, 7);
  EXPECT_EQ(At(0, 0), Entry(2));
  WritePpu(16 * 1 + 3, 0x80);  // row 3: the leftmost pixel colour 3
  RenderBand(0, 7);
  EXPECT_EQ(At(0, 3), Entry(3));
  EXPECT_EQ(At(1, 3), Entry(2));
  EXPECT_EQ(At(0, 2), Entry(2));
  nes_ppu::PaletteRam[2] = 0x55;
  RenderBand(0, 7);
  EXPECT_EQ(At(1, 3), 0x55);
  EXPECT_EQ(At(0, 3), Entry(3));
  // Another bank in the pattern window: the same tile number, other bytes.
  static uint8_t bank[0x400];
  std::memset(bank + 16, 0xFF, 8);  // tile 1 in colour 1
  std::memset(bank + 24, 0x00, 8);
  nes::ChrWindows[0] = bank;
  RenderBand(0, 7);
  EXPECT_EQ(At(0, 3), Entry(1));
  nes::ChrWindows[0] = nes::VideoMemory;
  // The other pattern table, then the first one again.
  SolidTile(0x1000, 1, 3);
  nes_ppu::PpuRegisters[0] = 0x10;
  RenderBand(0, 7);
  EXPECT_EQ(At(0, 0), Entry(3));
  nes_ppu::PpuRegisters[0] = 0x00;
  RenderBand(0, 7);
  EXPECT_EQ(At(1, 3), 0x55);
}

// The renderer keeps the tile rows it drew. Every way in which the bytes
// behind a drawn tile can change shows in the next band: each case draws
// the first tile row, tile 1 (colour 1) everywhere but tile 2 (colour 2)
// in column 2 and the blank tile 0 in column 4, makes one change and draws
// again.
struct Change {
  const char* Name;
  std::function<void()> Make;
  int X, Y;          // a pixel the change reaches
  uint8_t Expected;  // its value afterwards
  int OtherX = 16;   // and one it does not reach: tile 2 (colour 2) in column 2
  uint8_t Other = Entry(2);
  uint8_t Before = Entry(1);  // the first pixel's value before the change
};

void PrintTo(const Change& c, std::ostream* os) { *os << c.Name; }

class ChangesBehindDrawnTiles : public Background, public testing::WithParamInterface<Change> {};

// A mapper-0 cartridge whose CHR-ROM tile 1 is solid colour c.
std::vector<uint8_t> CartridgeWithTileColour(int c) {
  std::vector<uint8_t> file(16 + 16384 + 8192, 0);
  const uint8_t header[] = {'N', 'E', 'S', 0x1A, 1, 1};
  std::copy(std::begin(header), std::end(header), file.begin());
  uint8_t* tile = file.data() + 16 + 16384 + 16;
  std::memset(tile, (c & 1) ? 0xFF : 0, 8);
  std::memset(tile + 8, (c & 2) ? 0xFF : 0, 8);
  return file;
}

// The picture registers as the Background fixture has them, after a
// cartridge start reset them.
void ShowBackground() {
  nes_ppu::PpuRegisters[1] = 0x08;
  for (int e = 0; e < 32; ++e) nes::VideoMemory[0x3F00 + e] = Entry(e);
}

TEST_P(ChangesBehindDrawnTiles, ShowInTheNextBand) {
  const Change& c = GetParam();
  SolidTile(0, 1, 1);
  SolidTile(0, 2, 2);
  FillNames(0x2000, 1);
  FillNames(0x2400, 1);
  FillNames(0x2800, 1);
  SetName(0x2000, 0, 2, 2);
  SetName(0x2800, 0, 2, 2);
  SetName(0x2000, 0, 4, 0);
  RenderBand(0, 7);
  ASSERT_EQ(At(c.X, c.Y), c.Before);
  RenderBand(0, 7);  // drawn from the kept row
  ASSERT_EQ(At(c.X, c.Y), c.Before);
  ASSERT_EQ(At(c.OtherX, c.Y), Entry(2));
  c.Make();
  RenderBand(0, 7);
  EXPECT_EQ(At(c.X, c.Y), c.Expected);
  EXPECT_EQ(At(c.OtherX, c.Y), c.Other) << "column " << c.OtherX;
}

INSTANTIATE_TEST_SUITE_P(
    Background, ChangesBehindDrawnTiles,
    testing::Values(
        // CHR-RAM through $2007: one byte of one plane, alone.
        Change{"PatternByte8HighPlaneRow0", [] { WritePpu(0x0018, 0x80); }, 0, 0, Entry(3)},
        Change{"PatternByte0LowPlaneRow0", [] { WritePpu(0x0010, 0x7F); }, 0, 0, Entry(0)},
        Change{"PatternByte15HighPlaneRow7", [] { WritePpu(0x001F, 0xFF); }, 8, 7, Entry(3)},
        // The nametable and attribute bytes, through $2007 and a mirror.
        Change{"NameThroughData", [] { WritePpu(0x2001, 2); }, 8, 0, Entry(2)},
        Change{"NameThroughItsMirror",
               [] {
                 nes::MirrorOffset = 0x800;
                 WritePpu(0x2801, 2);
               },
               8, 0, Entry(2)},
        Change{"AttributeByte", [] { WritePpu(0x23C0, 0x01); }, 0, 0, Entry(5)},
        Change{"TheThirtyThirdTile", [] { WritePpu(0x2400, 2); }, 256, 0, Entry(2)},
        // Palette entries, one and all eight entry 0s at once.
        Change{"PaletteEntry", [] { WritePpu(0x3F01, 0x2C); }, 0, 0, 0x2C},
        Change{"BackdropOfEveryPalette", [] { WritePpu(0x3F00, 0x21); }, 32, 0, 0x21, 16, Entry(2), Entry(0)},
        // A bank switch: the pattern window now reads CHR-ROM bank 1.
        Change{"BankSwitch",
               [] {
                 nes::ChrRom = new uint8_t[8193]();
                 nes::ChrCount = 1;
                 std::memset(nes::ChrRom + 0x400 + 16, 0xFF, 16);  // tile 1 of 1 KB bank 1: colour 3
                 nes_mmc::MapChr1K(0x0000, 1);
               },
               0, 0, Entry(3), 16, Entry(0)},
        // Video memory loaded from a state file.
        Change{"StateLoad",
               [] {
                 farsk_test::TempFolder folder;
                 nes::RomFolder = folder.Path();
                 nes::RomFileName = "Game.nes";
                 std::vector<uint8_t> state(3 * nes::AreaSize);
                 std::copy(nes::VideoMemory, nes::VideoMemory + nes::AreaSize, state.begin() + 2 * nes::AreaSize);
                 state[2 * nes::AreaSize + 16] = 0x00;  // tile 1, row 0: colour 2
                 state[2 * nes::AreaSize + 24] = 0xFF;
                 farsk_test::WriteBytes(folder / "Game.st", state);
                 nes::LoadState();
               },
               0, 0, Entry(2)}));

// A cartridge opened after another gets its own tiles, also when its
// CHR-ROM image is allocated where the last one's was.
TEST_F(Background, ANewCartridgeShowsItsOwnTiles) {
  farsk_test::TempFolder folder;
  for (int c : {1, 2}) farsk_test::WriteBytes(folder / ("Colour" + std::to_string(c) + ".nes"), CartridgeWithTileColour(c));
  for (int c : {1, 2, 1}) {
    ASSERT_TRUE(nes::PrepareCartridge(folder / ("Colour" + std::to_string(c) + ".nes")));
    ShowBackground();
    FillNames(0x2000, 1);
    RenderBand(0, 7);
    EXPECT_EQ(At(0, 0), Entry(c)) << "Colour" << c << ".nes";
  }
}

}  // namespace
