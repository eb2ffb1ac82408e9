// Public demos on the bank-switching boards in the shared ROM folder: each
// runs 900 frames in farsk-run, with the presses that take it past its first
// screen, and leaves a picture that is not one flat colour. The tests after
// the table check what each picture must show.
#include <gtest/gtest.h>


#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "nes/areas.h"
#include "nes_ppu/frame_buffer.h"
#include "nes_ppu/ppu.h"
#include "nes_ppu/render.h"
#include "nes_ppu/state.h"
#include "runner.h"
#include "fixtures/picture_files.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

const fs::path Demos = fs::path(FARSK_SHARED_ROMS) / "demos";

#define REQUIRE_DEMOS()                                                                   \
  if (!fs::is_directory(Demos)) GTEST_SKIP() << "no shared ROM folder at " << Demos.string()

std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct Demo {
  const char* File;
  int Mapper;
  std::vector<std::string> Presses;
};

// 240pee: A leaves the credits page for the menu, two downs and A open the
// colour bars. scroll: Right moves the camera. oam3: Right and Up edit the
// byte list. The others read no joypad.
const std::vector<std::string> ColourBarsPresses = {"100-105:a", "130-133:down", "140-143:down", "160-163:a"};

const std::vector<Demo> Boards = {
    {"scroll.nes", 1, {"300-600:right"}},
    {"240pee.nes", 2, ColourBarsPresses},
    {"240pee-bnrom.nes", 34, ColourBarsPresses},
    {"cmc80s.nes", 3, {}},
    {"smwstomp.nes", 4, {}},
    {"oam3.nes", 7, {"300-301:right", "320-321:up"}},
    {"mapper11-test001.nes", 11, {}},
};

TEST(MapperDemos, RunNineHundredFramesAndDrawAPicture) {
  REQUIRE_DEMOS();
  const farsk_test::TempFolder folder;
  const fs::path shots = folder.Path();
  for (const Demo& demo : Boards) {
    SCOPED_TRACE(demo.File);
    const fs::path rom = Demos / demo.File;
    std::vector<uint8_t> header = ReadFile(rom);
    ASSERT_GE(header.size(), 16u);
    EXPECT_EQ((header[6] >> 4) | (header[7] & 0xF0), demo.Mapper);
    const fs::path bmp = shots / (rom.stem().string() + ".bmp");
    std::string command = std::string(FARSK_RUN) + " '" + rom.string() + "' --frames 900";
    for (const std::string& press : demo.Presses) command += " --press " + press;
    command += " --screenshot '" + bmp.string() + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const farsk_test::BitmapFile file = farsk_test::ReadBitmapFile(bmp.string());
    ASSERT_EQ(file.Error, "");
    std::set<uint8_t> indices;
    for (int y = 0; y < file.Lines(); ++y) {
      for (int x = 0; x < 256; ++x) indices.insert(file.Pixel(x, y));
    }
    EXPECT_GE(indices.size(), 2u) << "one flat colour";
  }
}

// In-process runs, so that the frame buffer, palette and video memory can be
// looked at afterwards.
void RunDemo(const std::string& name, uint64_t frames, const std::vector<std::string>& presses = {}) {
  farsk_tools::RunOptions options;
  options.Rom = (Demos / name).string();
  options.Frames = frames;
  for (const std::string& text : presses) {
    farsk_tools::PressRange press{};
    ASSERT_TRUE(farsk_tools::ParsePress(text, press)) << text;
    options.Presses.push_back(press);
  }
  farsk_tools::RunResult result = farsk_tools::Run(options);
  ASSERT_EQ(result.ExitCode, 0) << result.Error;
}

uint8_t Pixel(int x, int y) { return nes_ppu::LineTable[y][x]; }

// The 8x8 block of pixels whose top-left corner is (x, y).
std::string Cell(int x, int y) {
  std::string cell;
  for (int r = 0; r < 8; ++r) cell.append(reinterpret_cast<const char*>(nes_ppu::LineTable[y + r] + x), 8);
  return cell;
}

bool Flat(const std::string& cell) { return cell.find_first_not_of(cell[0]) == std::string::npos; }

// A line of text drawn one character per tile from (x, y): two cells are the
// same picture exactly when they show the same character, and every
// character other than a space draws more than one colour.
void ExpectTextRow(int x, int y, const std::string& text) {
  std::map<char, std::string> seen;
  for (size_t i = 0; i < text.size(); ++i) {
    const std::string cell = Cell(x + 8 * static_cast<int>(i), y);
    if (text[i] != ' ') {
      EXPECT_FALSE(Flat(cell)) << "'" << text[i] << "' at " << i << " is blank";
    }
    for (const auto& [c, other] : seen) {
      if (c == text[i]) {
        EXPECT_EQ(cell, other) << "'" << text[i] << "' at " << i << " drawn differently";
      } else {
        EXPECT_NE(cell, other) << "'" << text[i] << "' at " << i << " looks like '" << c << "'";
      }
    }
    seen.emplace(text[i], cell);
  }
}

int DistinctCells() {
  std::set<std::string> cells;
  for (int cy = 0; cy < 30; ++cy) {
    for (int cx = 0; cx < 32; ++cx) cells.insert(Cell(cx * 8, cy * 8));
  }
  return static_cast<int>(cells.size());
}

std::vector<uint8_t> Picture() {
  std::vector<uint8_t> pixels;
  for (int y = 0; y < 240; ++y) pixels.insert(pixels.end(), nes_ppu::LineTable[y], nes_ppu::LineTable[y] + 264);
  return pixels;
}

// The colour number (0-3) of pixel (x, y) of the 8x8 tile whose 16 pattern
// bytes start at `offset` in the CHR part of the cartridge file.
int PatternColour(const std::vector<uint8_t>& rom, size_t chrStart, size_t offset, int x, int y) {
  const uint8_t low = rom.at(chrStart + offset + y), high = rom.at(chrStart + offset + y + 8);
  return ((high >> (7 - x)) & 1) * 2 + ((low >> (7 - x)) & 1);
}

// MMC1 with pattern-table RAM. The program loads its font into CHR-RAM,
// clears both nametables to tile 0 and writes its status text into the
// $2400 table. Its vertical-blank scroll is X 248, Y 16: the 33-tile lines
// show column 31 of $2000 first and then the $2400 table, so the top tile
// row is the text line of its row 2, from x = 16 on. The map itself is
// drawn only as the camera moves.
TEST(MapperDemos, ScrollShowsItsStatusTextAndScrollsItsMap) {
  REQUIRE_DEMOS();
  RunDemo("scroll.nes", 900);
  ExpectTextRow(16, 0, "RUNNING IN NTSC, 60HZ REFRESH");
  const std::string field = Cell(0, 10 * 8);
  EXPECT_FALSE(Flat(field)) << "tile 0 of the uploaded font";
  for (int cx = 0; cx < 32; ++cx) EXPECT_EQ(Cell(cx * 8, 12 * 8), field) << "cleared map, column " << cx;
  const int resting = DistinctCells();

  RunDemo("scroll.nes", 900, {"300-600:right"});
  EXPECT_GT(DistinctCells(), resting + 5) << "the camera moved and map tiles were drawn";
}

// UNROM and BNROM builds of the same program: the pictures must agree on
// the credits page, the menu and the colour bars, and the bars must be
// seven different colours side by side.
TEST(MapperDemos, Pee240OnBothBoardsShowsItsPagesAndColourBars) {
  REQUIRE_DEMOS();
  struct Step {
    uint64_t Frames;
    std::vector<std::string> Presses;
  };
  const std::vector<Step> steps = {{60, {}}, {300, {"100-105:a"}}, {400, ColourBarsPresses}};
  std::vector<std::vector<uint8_t>> unrom;
  for (const Step& step : steps) {
    RunDemo("240pee.nes", step.Frames, step.Presses);
    unrom.push_back(Picture());
    EXPECT_GE(DistinctCells(), 3);
  }
  EXPECT_NE(unrom[0], unrom[1]) << "A leaves the credits page";
  EXPECT_NE(unrom[1], unrom[2]) << "the menu opens the colour bars";
  for (size_t i = 0; i < steps.size(); ++i) {
    RunDemo("240pee-bnrom.nes", steps[i].Frames, steps[i].Presses);
    EXPECT_EQ(Picture(), unrom[i]) << "step " << i;
  }

  // Line 50 of the colour bars: seven runs of one colour each, all
  // different, each at least 30 pixels wide.
  RunDemo("240pee.nes", 400, ColourBarsPresses);
  std::vector<std::pair<uint8_t, int>> runs;
  for (int x = 0; x < 256; ++x) {
    if (runs.empty() || runs.back().first != Pixel(x, 50)) {
      runs.push_back({Pixel(x, 50), 1});
    } else {
      ++runs.back().second;
    }
  }
  ASSERT_EQ(runs.size(), 7u);
  std::set<uint8_t> colours;
  for (const auto& [colour, width] : runs) {
    EXPECT_GE(width, 30);
    colours.insert(colour);
  }
  EXPECT_EQ(colours.size(), 7u);
}

// CNROM: the opening screen imitates a home computer's start-up text,
// typed out over the first 900 frames; later the demo proper runs.
TEST(MapperDemos, Cmc80sTypesItsStartUpScreen) {
  REQUIRE_DEMOS();
  RunDemo("cmc80s.nes", 900);
  ExpectTextRow(8, 16, "*** NINTENDO NES BASIC V.2 ***");
  ExpectTextRow(8, 32, "2K RAM SYSTEM  1536 BYTES FREE");
  ExpectTextRow(0, 48, "READY.");
  ExpectTextRow(0, 72, "SEARCHING FOR CMC'80s");
  EXPECT_EQ(Pixel(200, 200), nes_ppu::PaletteRam[0]) << "the empty screen shows the backdrop";

  RunDemo("cmc80s.nes", 2400);
  EXPECT_GE(DistinctCells(), 60) << "the demo's main part";
}

// MMC3. At start-up the board shows 8 KB PRG bank 0 at $C000 until the
// program's first PRG bank write; this program copies its screen from
// $C000-$C3FF and its palette from $C400 before that write, so what it gets
// are the first bytes of bank 0. Its $A000 write of 1 gives MirrorOffset
// 2048, so the copy into $2800 lands in $2000 as well, and $2400 stays
// empty. The X scroll then creeps to the right.
TEST(MapperDemos, SmwstompCopiesBankZeroIntoItsScreen) {
  REQUIRE_DEMOS();
  const std::vector<uint8_t> rom = ReadFile(Demos / "smwstomp.nes");
  ASSERT_GE(rom.size(), 16u + 32768);
  RunDemo("smwstomp.nes", 300);
  const uint8_t scrollAt300 = nes_ppu::ScrollX;
  RunDemo("smwstomp.nes", 900);
  EXPECT_GT(nes_ppu::ScrollX, scrollAt300);
  for (int i = 0; i < 0x400; ++i) {
    ASSERT_EQ(nes::VideoMemory[0x2000 + i], rom[16 + i]) << i;
    ASSERT_EQ(nes::VideoMemory[0x2800 + i], rom[16 + i]) << i;
    ASSERT_EQ(nes::VideoMemory[0x2400 + i], 0) << i;
  }
  for (int i = 0; i < 16; ++i) EXPECT_EQ(nes_ppu::PaletteRam[i], rom[16 + 0x400 + i]) << i;
  // Tile row 5 of $2000 holds many different tiles; the columns left of
  // the scroll's wrap show them, those right of it the empty $2400 table,
  // tile 0 in the backdrop colour. (The last drawn frame may lie a frame or
  // two before the end of the run, one coarse step behind.)
  const int wrap = (32 - nes_ppu::ScrollX / 8) * 8;
  ASSERT_GT(wrap, 8);
  std::set<std::string> left;
  for (int x = 0; x < wrap - 8; x += 8) left.insert(Cell(x, 40));
  EXPECT_GE(left.size(), 2u);
  for (int x = wrap + 8; x < 256; x += 8) EXPECT_EQ(Cell(x, 40), std::string(64, static_cast<char>(nes_ppu::PaletteRam[0]))) << x;
}

// AOROM with pattern-table RAM: the program lists the bytes it writes to
// $2004 each frame as hex digits on tile row 15 (the count, then that many
// bytes), dots to the end of the row, and a cursor under the digit being
// edited on row 16; the 33rd tile shows column 0 again. Right moves the
// cursor to the count's low digit, Up raises it to 8.
TEST(MapperDemos, Oam3ListsItsBytesAndTakesEdits) {
  REQUIRE_DEMOS();
  RunDemo("oam3.nes", 900);
  ExpectTextRow(0, 120, "0700000000000000................");
  EXPECT_EQ(Cell(256, 120), Cell(0, 120)) << "the table to the right is the same table";
  const std::string blank = Cell(16, 128);
  EXPECT_NE(Cell(0, 128), blank) << "the cursor under the first digit";
  EXPECT_EQ(Cell(8, 128), blank);
  const std::string zero = Cell(0, 120), dot = Cell(8 * 31, 120);

  RunDemo("oam3.nes", 900, {"300-301:right", "320-321:up"});
  ExpectTextRow(0, 120, "080000000000000000..............");
  EXPECT_EQ(Cell(0, 120), zero);
  EXPECT_EQ(Cell(8 * 31, 120), dot);
  EXPECT_EQ(Cell(0, 128), blank);
  EXPECT_NE(Cell(8, 128), blank) << "the cursor moved right";
}

// Color Dreams: every frame the program selects CHR bank 0 at line 13 and
// CHR bank 1 (value $10) at line 32, and its background is tile 0 all over.
// The band above the line-13 scroll write is drawn with bank 0's $1000
// table, the rest of the frame with bank 1's $0000 table; eight 8x16
// sprites at Y 7 show their rows 7-15 on lines 14-22.
TEST(MapperDemos, Mapper11ShowsBothChrBanks) {
  REQUIRE_DEMOS();
  const std::vector<uint8_t> rom = ReadFile(Demos / "mapper11-test001.nes");
  ASSERT_EQ(rom.size(), 16u + 4 * 16384 + 8 * 8192);
  const size_t chr = 16 + 4 * 16384;
  RunDemo("mapper11-test001.nes", 900);
  for (int y = 0; y < 14; ++y) {
    for (int x = 0; x < 256; ++x) {
      ASSERT_EQ(Pixel(x, y), nes_ppu::PaletteRam[PatternColour(rom, chr, 0x1000, x & 7, y & 7)]) << x << "," << y;
    }
  }
  for (int y = 23; y < 239; ++y) {
    for (int x = 0; x < 256; ++x) {
      ASSERT_EQ(Pixel(x, y), nes_ppu::PaletteRam[PatternColour(rom, chr, 8192, x & 7, y & 7)]) << x << "," << y;
    }
  }
  ASSERT_NE(PatternColour(rom, chr, 0x1000, 0, 0), PatternColour(rom, chr, 8192, 0, 0));
  for (int y = 14; y < 23; ++y) {
    int bar = 0;
    for (int x = 0; x < 256; ++x) bar += Pixel(x, y) != Pixel(0, 100);
    EXPECT_EQ(bar, 64) << "line " << y;
  }
}

}  // namespace
