// Slices that a recorded loop or a jump to itself finishes at once are
// finished in batches over the quiet lines that follow, up to the next line
// where the scanline step does something. Programs that wait across each
// such line run through both run loops, frame by frame, at several speeds:
// the machine, the picture and the MIDI must be the same.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/built_cartridge.h"
#include "nes_ppu/sequencer_inline.h"

namespace {

using farsk_fuzz::Assembler;
using fixture::BuiltCartridge;

constexpr int Frames = 24;
constexpr int Speeds[] = {100, 97, 31, 10, 250};

std::string EverySpeed(BuiltCartridge cart) {
  for (int speed : Speeds) {
    cart.CyclesPerLine = speed;
    const std::string apart = fixture::RunBothLoops(cart, Frames);
    if (!apart.empty()) return std::to_string(speed) + " cycles a line: " + apart;
  }
  return "";
}

// The start: the palette and a background tile, sprite 0 at `spriteY`,
// sprites and background shown; then the program at $C100.
Assembler Start(uint8_t spriteY) {
  Assembler a(0xC000);
  a.Op(0x78);              // SEI
  a.Op(0xA9, 0x3F);
  a.Op16(0x8D, 0x2006);
  a.Op(0xA9, 0x00);
  a.Op16(0x8D, 0x2006);    // $3F00
  for (uint8_t c : {0x0F, 0x16, 0x2A, 0x12}) {
    a.Op(0xA9, c);
    a.Op16(0x8D, 0x2007);
  }
  a.Op(0xA9, 0x00);
  a.Op16(0x8D, 0x2006);
  a.Op16(0x8D, 0x2006);    // CHR-RAM tile 0: a pattern that shows the scroll
  for (int i = 0; i < 16; ++i) {
    a.Op(0xA9, static_cast<uint8_t>(0x81 + 7 * i));
    a.Op16(0x8D, 0x2007);
  }
  a.Op(0xA9, 0x00);
  a.Op16(0x8D, 0x2003);
  a.Op(0xA9, spriteY);
  a.Op16(0x8D, 0x2004);    // sprite 0's Y
  a.Op(0xA9, 0x18);
  a.Op16(0x8D, 0x2001);    // background and sprites shown
  a.Op16(0x4C, 0xC100);
  return a;
}

// Each frame: a wait for the sprite-0 flag, a scroll change, a delay
// loop, and a wait for vertical blank; the waits read $2002 (BIT, which
// leaves the status as it is while the flag waited for is clear).
BuiltCartridge SpriteZeroThenScroll(uint8_t spriteY, bool jumpToItself) {
  BuiltCartridge cart;
  cart.Place(3, Start(spriteY));
  Assembler a(0xC100);
  const uint16_t top = a.Here();
  a.Op16(0x2C, 0x2002);                 // BIT $2002
  a.BranchTo(0x50, top);                // BVC: until the sprite-0 flag
  a.Op(0xE6, 0x10);                     // INC $10
  a.Op(0xA5, 0x10);
  a.Op16(0x8D, 0x2005);                 // scroll X from the frame count
  a.Op(0xA9, 0x00);
  a.Op16(0x8D, 0x2005);
  a.Op(0xA2, 0x40);
  const uint16_t delay = a.Here();
  a.Op(0xCA);                           // DEX
  a.BranchTo(0xD0, delay);              // BNE
  const uint16_t blank = a.Here();
  a.Op16(0x2C, 0x2002);                 // BIT $2002
  a.BranchTo(0x10, blank);              // BPL: until vertical blank
  if (jumpToItself) {
    // Vertical blank's NMI from now on; the program then waits in a jump
    // to itself, and the handler goes back to the top.
    a.Op(0xA9, 0x80);
    a.Op16(0x8D, 0x2000);
    const uint16_t self = a.Here();
    a.Op16(0x4C, self);
  } else {
    a.Op16(0x4C, top);
  }
  cart.Place(3, a);
  Assembler nmi(0xC300);
  nmi.Op(0xA9, 0x00);
  nmi.Op16(0x8D, 0x2000);  // no more NMI
  nmi.Op(0x68);
  nmi.Op(0x68);
  nmi.Op(0x68);            // the interrupt's three bytes off the stack
  nmi.Op16(0x4C, top);
  cart.Place(3, nmi);
  cart.Vectors(0xC300, 0xC000, 0xC300);
  return cart;
}

// The sprite-0 line and the scroll change after it end a batch: the flag
// is seen on its line, and the band splits where the scroll changed. Also
// with sprite 0 below the last drawn line (no hit in the frame), and with
// the program waiting in a jump to itself.
TEST(QuietLines, TheSpriteZeroLineAndAScrollChangeEndABatch) {
  for (bool self : {false, true}) {
    for (uint8_t y : {0, 20, 100, 229, 240}) {
      SCOPED_TRACE(testing::Message() << "sprite 0 at " << int{y} << (self ? ", a jump to itself" : ""));
      EXPECT_EQ(EverySpeed(SpriteZeroThenScroll(y, self)), "");
    }
  }
}

// Console sound counts the frame's quarters on every line: a note whose
// envelope decays and whose length runs out while the program waits in a
// loop and in a jump to itself; the MIDI must come out the same.
TEST(QuietLines, ConsoleSoundCountsEveryLineOfABatch) {
  for (bool self : {false, true}) {
    SCOPED_TRACE(self ? "a jump to itself" : "a recorded loop");
    BuiltCartridge cart;
    cart.ConsoleSound = true;
    Assembler a(0xC000);
    a.Op(0x78);
    a.Op(0xA9, 0x01);
    a.Op16(0x8D, 0x4015);  // square 1 on
    a.Op(0xA9, 0x84);
    a.Op16(0x8D, 0x4000);  // duty 2, decaying envelope of period 4
    a.Op(0xA9, 0xFD);
    a.Op16(0x8D, 0x4002);
    a.Op(0xA9, 0x08);
    a.Op16(0x8D, 0x4003);  // period $0FD, a length of 10 frames
    a.Op(0xA9, 0x80);
    a.Op16(0x8D, 0x2000);  // NMI at vertical blank: the note again every 16 frames
    const uint16_t wait = a.Here();
    if (self) {
      a.Op16(0x4C, wait);
    } else {
      a.Op(0xA5, 0x10);     // LDA $10
      a.BranchTo(0xF0, wait);
      a.Op16(0x4C, wait);
    }
    cart.Place(3, a);
    Assembler nmi(0xC300);
    nmi.Op(0xE6, 0x11);     // INC $11
    nmi.Op(0xA5, 0x11);
    nmi.Op(0x29, 0x0F);
    nmi.BranchTo(0xD0, static_cast<uint16_t>(nmi.Here() + 7));
    nmi.Op(0xA9, 0x08);
    nmi.Op16(0x8D, 0x4003);  // a new note
    nmi.Op(0x40);            // RTI
    cart.Place(3, nmi);
    cart.Vectors(0xC300, 0xC000, 0xC300);
    EXPECT_EQ(EverySpeed(cart), "");
  }
}

// The run loop asks whether the next line is quiet with NextLineQuiet, in
// place of counting the quiet lines ahead: on every line, with the length
// counters about to count or not, a scroll change waiting or not, and
// sprite 0 on this line, the next or one further, both must agree.
TEST(QuietLines, TheNextLineIsQuietWhereQuietLinesLieAhead) {
  const int savedLine = nes_ppu::Scanline, savedSprite = nes_ppu::SpriteZeroLine;
  const uint8_t savedScroll = nes_ppu::ScrollChanged;
  const int savedDivider = snd::LengthDivider;
  for (int line = 0; line < nes_ppu::FrameLines; ++line) {
    for (int divider : {0, 1, 2, 3, nes_ppu::FrameLines}) {
      for (uint8_t scroll : {0, 1}) {
        for (int sprite : {0, line, line + 1, line + 2, nes_ppu::LastDrawnLine, 300}) {
          nes_ppu::Scanline = line;
          snd::LengthDivider = divider;
          nes_ppu::ScrollChanged = scroll;
          nes_ppu::SpriteZeroLine = sprite;
          EXPECT_EQ(nes_ppu::NextLineQuiet(), nes_ppu::QuietLinesAhead() > 0)
              << "line " << line << ", counters in " << divider << ", scroll change " << int{scroll} << ", sprite 0 on "
              << sprite;
        }
      }
    }
  }
  nes_ppu::Scanline = savedLine;
  nes_ppu::SpriteZeroLine = savedSprite;
  nes_ppu::ScrollChanged = savedScroll;
  snd::LengthDivider = savedDivider;
}

}  // namespace
