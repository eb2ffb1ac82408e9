// Colour tables, the frame buffer's colour table, presenting and the BMP.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "fixtures/colour_tables.h"
#include "fixtures/test_front_end.h"
#include "nes_ppu/frame_buffer.h"
#include "nes_ppu/palette.h"
#include "nes_ppu/state.h"
#include "platform/files.h"
#include "platform/framebuffer.h"
#include "platform/headless/headless_backend.h"
#include "platform/window.h"
#include "fixtures/picture_files.h"
#include "temp_folder.h"

namespace {

// Runs the palette, presenting and bitmap code against one real 320 by 240 buffer with 8 bits a
// pixel, so that a test can set pixels and colours and read back what came out. The fixture owns
// the buffer and lends it to the renderer through a global pointer, and the line table gives the
// renderer's view of the same rows. Tests choose a colour table first, then look at the buffer's
// colour entries, at the frame the headless backend received, or at the bytes of a saved file.
class Palette : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetBackend(nullptr);  // the plain headless backend
    dib_.SetSize(320, 240, 8);
    nes_ppu::FrameBuffer = &dib_;
    // The line table is derived from FrameBuffer, so it has to be filled again after each change
    // of that pointer.
    nes_ppu::FillLineTable();
  }
  void TearDown() override {
    // dib_ dies with the fixture while the pointer and the line table are global; refilling from
    // null keeps row pointers into the dead buffer from reaching the next test.
    nes_ppu::FrameBuffer = nullptr;
    nes_ppu::FillLineTable();
  }
  // Colour-table entry i as red, green, blue.
  std::array<int, 3> Shown(int i) const {
    const platform::RgbQuad& q = dib_.Colors()[i];
    return {q.Red, q.Green, q.Blue};
  }
  platform::FastDib dib_;
};

TEST_F(Palette, TablesAsShown) {
  struct Case {
    int Table, Index;
    std::array<int, 3> Rgb;
  } cases[] = {
      {1, 0x21, {0, 149, 255}},  {1, 0x0F, {5, 5, 5}},     {1, 0x00, {128, 128, 128}}, {1, 0x3F, {17, 17, 17}},
      {1, 0x16, {255, 55, 26}},  {0, 0x30, {83, 83, 83}},  {0, 0x01, {29, 26, 55}},    {0, 0x0D, {20, 20, 20}},
      {0, 0x2B, {42, 82, 58}},   {2, 0x30, {255, 255, 255}}, {2, 0x20, {208, 208, 208}}, {2, 0x01, {0, 64, 128}},
      {2, 0x3D, {153, 153, 153}},
  };
  for (const Case& c : cases) {
    nes_ppu::SetPalette(c.Table);
    EXPECT_EQ(Shown(c.Index), c.Rgb) << "table " << c.Table << " index " << c.Index;
    EXPECT_EQ(dib_.Colors()[c.Index].Reserved, 0);
  }
}

// All 64 colours of each table, against the colours written out in the
// test's own table.
TEST_F(Palette, EveryColourOfEachTableAsShown) {
  for (int table = 0; table < 3; ++table) {
    nes_ppu::SetPalette(table);
    for (int i = 0; i < 64; ++i) {
      EXPECT_EQ(Shown(i), fixture::ShownColours[table][i]) << "table " << table << " index $" << std::hex << i;
    }
  }
}

TEST_F(Palette, OnlyEntries0To63AreSetAndOtherTablesChangeNothing) {
  nes_ppu::SetPalette(2);
  // Tables run from 0 to 2, so these three numbers lie just above, just below and far outside the
  // range. Entry $30 shows that table 2 stayed: it is 255 there and 83 in table 0.
  for (int n : {3, -1, 100}) {
    nes_ppu::SetPalette(n);
    EXPECT_EQ(Shown(0x30), (std::array<int, 3>{255, 255, 255})) << n;
  }
  nes_ppu::SetPalette(0);
  for (int i = 64; i < 256; ++i) EXPECT_EQ(Shown(i), (std::array<int, 3>{0, 0, 0})) << "entry " << i;
  // Lifted by 20: no component of table 0 shows below 20.
  for (int i = 0; i < 64; ++i) {
    for (int v : Shown(i)) EXPECT_GE(v, 20) << "entry " << i;
  }
}

TEST_F(Palette, SwitchingTablesLeavesThePixels) {
  // A pixel holds an index into the colour table, not a colour, so a new table changes how it
  // looks and not its byte.
  dib_.Line(7)[9] = 0x21;
  nes_ppu::SetPalette(0);
  EXPECT_EQ(dib_.Line(7)[9], 0x21);
}

TEST_F(Palette, PresentCopiesTheFrameIntoTheMainWindow) {
  fixture::TestFrontEnd frontEnd;
  platform::Window* window = platform::CreateWindow("Farsk Window Class", "Farsk", 0, 0, 260, 282, nullptr, 0, nullptr);
  frontEnd.Window() = window;
  // A diagonal of distinct values: row 10 holds 10 in column 13, which must arrive at byte 10 *
  // 320 + 13 = 3213. A copy with flipped rows or another row length would miss it.
  for (int y = 0; y < 240; ++y) nes_ppu::LineTable[y][y + 3] = static_cast<uint8_t>(y);
  platform::HeadlessBackend& backend = platform::Headless();
  // Presents is a running count, so the test compares it with its value before the call.
  const uint64_t before = backend.Presents;
  nes_ppu::PresentFrame();
  EXPECT_EQ(backend.Presents, before + 1);
  EXPECT_EQ(backend.LastPresentWindow, window);
  ASSERT_EQ(backend.LastFrame.size(), 320u * 240u);
  for (int y = 0; y < 240; ++y) EXPECT_EQ(backend.LastFrame[y * 320 + y + 3], y);
  platform::DestroyWindow(window);
}

TEST_F(Palette, ScreenshotFileLayout) {
  nes_ppu::SetPalette(1);
  dib_.Line(0)[0] = 0x21;    // top-left
  dib_.Line(239)[0] = 0x16;  // bottom-left
  dib_.Line(239)[319] = 0x0F;
  farsk_test::TempFolder folder;
  const std::string path = folder / "layout.bmp";
  dib_.SaveBmp(path);
  const farsk_test::BitmapFile b = farsk_test::ReadBitmapFile(path);
  ASSERT_EQ(b.Error, "");
  // 14 bytes of file header, 40 of info header and 256 * 4 of colour table make 1078, where the
  // pixels start; 320 * 240 = 76800 pixel bytes follow.
  EXPECT_EQ(b.Bytes, 77878u);
  EXPECT_EQ(b.FileSize, 77878u);
  EXPECT_EQ(b.Reserved, 0u);
  EXPECT_EQ(b.DataOffset, 1078u);
  EXPECT_EQ(b.InfoSize, 40u);
  EXPECT_EQ(b.Width, 320);
  EXPECT_EQ(b.Height, 240) << "rows stored bottom-up";
  EXPECT_EQ(b.Planes, 1);
  EXPECT_EQ(b.BitsPerPixel, 8);
  EXPECT_EQ(b.Compression, 0u);
  EXPECT_EQ(b.ImageSize, 76800u);
  EXPECT_EQ(b.XPixelsPerMetre, 0);
  EXPECT_EQ(b.YPixelsPerMetre, 0);
  EXPECT_EQ(b.ColoursUsed, 0u);
  EXPECT_EQ(b.ColoursImportant, 0u);
  ASSERT_EQ(b.Colours.size(), 256u);
  EXPECT_EQ(b.Colours[0x21].Blue, 255);
  EXPECT_EQ(b.Colours[0x21].Green, 149);
  EXPECT_EQ(b.Colours[0x21].Red, 0);
  EXPECT_EQ(b.Colours[0x21].Reserved, 0);
  EXPECT_EQ(b.Pixel(0, 0), 0x21);
  EXPECT_EQ(b.Pixel(0, 239), 0x16);
  EXPECT_EQ(b.Pixel(319, 239), 0x0F);
}

TEST_F(Palette, ScreenshotIntoAMissingFolderFails) {
  try {
    dib_.SaveBmp("/nonexistent-folder-farsk/x.bmp");
    // Reached only if SaveBmp returns without throwing.
    ADD_FAILURE() << "no error";
  } catch (const platform::IoError& e) {
    EXPECT_EQ(e.File(), "/nonexistent-folder-farsk/x.bmp");
    EXPECT_EQ(e.Reason(), "No such file or directory");
  }
}

// A file that is there is replaced whole, as the MIDI file writer replaces
// its file: a longer one does not keep its tail.
TEST_F(Palette, ScreenshotReplacesAFileThatIsThere) {
  farsk_test::TempFolder folder;
  const std::string path = folder / "shot.bmp";
  // Longer than the 77878 bytes of the bitmap, so writing over it without truncating would leave
  // 22122 bytes of $AA at the end.
  farsk_test::WriteBytes(path, std::vector<uint8_t>(100000, 0xAA));
  dib_.SaveBmp(path);
  EXPECT_EQ(farsk_test::ReadBytes(path), dib_.BmpBytes());
}

}  // namespace
