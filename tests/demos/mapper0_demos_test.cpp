// The public mapper-0 demos in the shared ROM folder: each runs 600 frames
// in farsk-run and leaves a picture that is not one flat colour.
#include <gtest/gtest.h>


#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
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

int MapperOf(const fs::path& rom) {
  std::vector<uint8_t> h = ReadFile(rom);
  if (h.size() < 16 || h[0] != 'N' || h[1] != 'E' || h[2] != 'S' || h[3] != 0x1A) return -1;
  return (h[6] >> 4) | (h[7] & 0xF0);
}

std::vector<fs::path> Mapper0Demos() {
  std::vector<fs::path> roms;
  for (const auto& entry : fs::directory_iterator(Demos)) {
    if (entry.path().extension() == ".nes" && MapperOf(entry.path()) == 0) roms.push_back(entry.path());
  }
  std::sort(roms.begin(), roms.end());
  return roms;
}

// full_palette never switches the background or sprites on (its $2001
// stays 0), so its whole picture is the fill index; checked on its own below.
bool DrawsNothing(const fs::path& rom) { return rom.filename() == "full_palette.nes"; }

TEST(Mapper0Demos, RunSixHundredFramesAndDrawAPicture) {
  REQUIRE_DEMOS();
  std::vector<fs::path> roms = Mapper0Demos();
  ASSERT_FALSE(roms.empty());
  const farsk_test::TempFolder folder;
  const fs::path shots = folder.Path();
  for (const fs::path& rom : roms) {
    SCOPED_TRACE(rom.filename().string());
    const fs::path bmp = shots / (rom.stem().string() + ".bmp");
    const std::string command = std::string(FARSK_RUN) + " '" + rom.string() + "' --frames 600 --screenshot '" +
                                bmp.string() + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const farsk_test::BitmapFile file = farsk_test::ReadBitmapFile(bmp.string());
    ASSERT_EQ(file.Error, "");
    // The 256 columns the console draws, on every row of the file.
    std::set<uint8_t> indices;
    for (int y = 0; y < file.Lines(); ++y) {
      for (int x = 0; x < 256; ++x) indices.insert(file.Pixel(x, y));
    }
    if (DrawsNothing(rom)) {
      EXPECT_EQ(indices, std::set<uint8_t>{0x3E});
    } else {
      EXPECT_GE(indices.size(), 2u) << "one flat colour";
    }
  }
}

farsk_tools::RunResult RunDemo(const std::string& name, uint64_t frames) {
  farsk_tools::RunOptions options;
  options.Rom = (Demos / name).string();
  options.Frames = frames;
  farsk_tools::RunResult result = farsk_tools::Run(options);
  EXPECT_EQ(result.ExitCode, 0) << result.Error;
  return result;
}

std::vector<uint8_t> Picture() {
  std::vector<uint8_t> pixels;
  for (int y = 0; y < 240; ++y) pixels.insert(pixels.end(), nes_ppu::LineTable[y], nes_ppu::LineTable[y] + 256);
  return pixels;
}

TEST(Mapper0Demos, FullPaletteNeverSwitchesTheDrawingOn) {
  REQUIRE_DEMOS();
  RunDemo("full_palette.nes", 600);
  EXPECT_EQ(nes_ppu::PpuRegisters[1] & 0x18, 0);
}

// The same run with the sprite layer switched off differs exactly where the
// cans are, and there in sprite colours.
TEST(Mapper0Demos, SpritecansShowsItsSprites) {
  REQUIRE_DEMOS();
  RunDemo("spritecans.nes", 600);
  const std::vector<uint8_t> with = Picture();
  std::set<uint8_t> spriteColours;
  for (int e = 17; e < 32; ++e) {
    if (e % 4) spriteColours.insert(nes_ppu::PaletteRam[e]);
  }
  nes_ppu::SpriteLayerOn = 0;
  RunDemo("spritecans.nes", 600);
  const std::vector<uint8_t> without = Picture();
  int differing = 0, inSpriteColours = 0;
  for (size_t i = 0; i < with.size(); ++i) {
    if (with[i] != without[i]) {
      ++differing;
      inSpriteColours += spriteColours.count(with[i]) != 0;
    }
  }
  EXPECT_GT(differing, 20 * 40) << "fewer pixels than twenty cans";
  EXPECT_EQ(inSpriteColours, differing);
}

// nes15's board: many different 8x8 cells (tiles, numbers, border, text),
// and the board is background, drawn whatever the sprite layer does.
TEST(Mapper0Demos, Nes15ShowsItsBoard) {
  REQUIRE_DEMOS();
  RunDemo("nes15.nes", 600);
  std::set<std::string> cells;
  for (int cy = 0; cy < 30; ++cy) {
    for (int cx = 0; cx < 32; ++cx) {
      std::string cell;
      for (int y = 0; y < 8; ++y) cell.append(reinterpret_cast<const char*>(nes_ppu::LineTable[cy * 8 + y] + cx * 8), 8);
      cells.insert(cell);
    }
  }
  EXPECT_GE(cells.size(), 20u);
  EXPECT_NE(nes_ppu::PpuRegisters[1] & 0x08, 0) << "the background is shown";
}

}  // namespace
