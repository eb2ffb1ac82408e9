// The frame's bands (DrawBand) keep the sprites of a run of bands back
// only while the pattern windows show the cartridge's CHR ROM, whose bytes
// cannot change before the run is drawn. A window that shows other memory
// (video memory, written through $2007) makes the band draw its sprites at
// once, with the bytes they have then.
#include "nes/rom.h"
#include "render_support.h"

namespace {

using render_test::WritePpu;

class HeldSprites : public render_test::Picture {
 protected:
  void SetUp() override {
    Picture::SetUp();
    // The cartridge has CHR ROM, but the windows show video memory.
    nes::ChrRom = rom_;
    nes::ChrRomSize = sizeof rom_;
    nes::ChrCount = 1;
    nes_ppu::PpuRegisters[1] = 0x10;  // sprites shown, background hidden
    for (int n = 0; n < 64; ++n) nes::SpriteMemory[4 * n] = 0xF0;
    uint8_t* e = nes::SpriteMemory;
    e[0] = 10;  // y
    e[1] = 1;   // tile
    e[2] = 0;   // palette 0, in front
    e[3] = 20;  // x
    SolidTile(0, 1, 1);
  }
  void TearDown() override {
    nes_ppu::ForgetHeldSprites();
    nes::ChrRom = nullptr;
    nes::ChrRomSize = 0;
    nes::ChrCount = 0;
    Picture::TearDown();
  }

  static inline uint8_t rom_[0x2001] = {};
};

TEST_F(HeldSprites, OverVideoMemoryTheyAreDrawnWithTheirBandsBytes) {
  for (const bool romWindows : {false, true}) {
    SCOPED_TRACE(romWindows ? "windows on the CHR ROM" : "windows on video memory");
    for (int w = 0; w < 8; ++w) nes::ChrWindows[w] = romWindows ? rom_ : nes::VideoMemory;
    if (romWindows) {
      // Tile 1 of the ROM in colour 1, as video memory's is.
      for (int r = 0; r < 8; ++r) rom_[16 + r] = 0xFF;
    } else {
      SolidTile(0, 1, 1);
    }
    nes_ppu::DrawBand(0, 20, true);
    // Before the next band the program turns video memory's tile 1 into
    // colour 2; the ROM's stays as it is.
    for (int r = 0; r < 8; ++r) {
      WritePpu(static_cast<uint16_t>(16 + r), 0x00);
      WritePpu(static_cast<uint16_t>(24 + r), 0xFF);
    }
    nes_ppu::DrawBand(21, 238, false);
    // Colour 1 of sprite palette 0 is palette entry 17.
    for (int y = 10; y < 18; ++y) EXPECT_TRUE(LineIs(y, 20, 28, 0x80 + 17)) << "line " << y;
  }
}

}  // namespace
