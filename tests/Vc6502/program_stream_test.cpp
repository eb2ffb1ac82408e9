// The fast run loop reads the program stream through the host memory of
// the 2 KB page PC is in, and enters a page afresh when a jump, a branch or
// the next instruction leaves it or a bank switch moves it. Programs that
// do all of that at the edges of pages run through both run loops, frame
// by frame, and must leave the same machine: hand-made cases for each
// edge, then random programs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/built_cartridge.h"

namespace {

using farsk_fuzz::Assembler;

using Cartridge = fixture::BuiltCartridge;
using fixture::CopyToRam;

constexpr int Frames = 30;

std::string RunBoth(const Cartridge& cart) { return fixture::RunBothLoops(cart, Frames); }

// Counts in $20 (work RAM) and $0300 so that a run that stalls shows.
Assembler Counting(uint16_t at) {
  Assembler a(at);
  a.Op(0xE6, 0x20);          // INC $20
  a.Op16(0xEE, 0x0300);      // INC $0300
  return a;
}

// Instructions of one, two and three bytes that start on the last bytes
// of a page and run on into the next: in ROM inside a bank, where bank 0
// at $8000 meets bank 3 at $C000 (in the cartridge's image, bank 1 follows
// bank 0), in work RAM where its first 2 KB meet their mirror, and in
// cartridge RAM.
TEST(ProgramStream, InstructionsOverTheEndOfAPage) {
  struct Place {
    const char* Name;
    uint16_t Start;  // where the straddling code begins
  };
  for (const Place& place : {Place{"RomInsideABank", 0x87F6}, Place{"RomWhereTwoBanksMeet", 0xBFF6},
                             Place{"WorkRamIntoItsMirror", 0x07F6}, Place{"CartridgeRam", 0x67F6},
                             Place{"CartridgeRamAtItsMiddle", 0x6FF6}}) {
    for (int shift = 0; shift < 8; ++shift) {
      SCOPED_TRACE(testing::Message() << place.Name << ", shifted by " << shift);
      const uint16_t start = static_cast<uint16_t>(place.Start + shift);
      // The straddling body: LDA abs, ADC #, STA zp, a one-byte INX, a
      // taken branch back (a loop of 3 rounds) and a JMP on.
      Assembler body(start);
      body.Op(0xA2, 0xFD);        // LDX #$FD
      const uint16_t loop = body.Here();
      body.Op16(0xAD, 0x0300);    // LDA $0300
      body.Op(0x69, 0x03);        // ADC #3
      body.Op(0x85, 0x21);        // STA $21
      body.Op(0xE8);              // INX
      body.BranchTo(0xD0, loop);  // BNE loop
      body.Op16(0x4C, 0xC300);    // JMP $C300
      Cartridge cart;
      Assembler boot(0xC200);
      boot.Op(0x78);  // SEI
      if (start < 0x8000) CopyToRam(boot, start, body.Bytes);
      boot.Op16(0x4C, start);
      cart.Place(3, boot);
      if (start >= 0x8000) {
        // Bank 0's part, and what runs on past $BFFF in bank 3.
        for (size_t i = 0; i < body.Bytes.size(); ++i) {
          const uint16_t at = static_cast<uint16_t>(start + i);
          cart.At(at < 0xC000 ? 0 : 3, at) = body.Bytes[i];
        }
      }
      Assembler back = Counting(0xC300);
      back.Op16(0x4C, start);
      cart.Place(3, back);
      cart.Vectors(0xC300, 0xC200, 0xC300);
      EXPECT_EQ(RunBoth(cart), "");
    }
  }
}

// Branches that land on the last bytes of a page or just past it, where
// bank 0 at $8000 meets bank 3 at $C000: a taken branch forward from
// inside the page, a branch back from the next page into this one, at
// speeds that end slices in different places.
TEST(ProgramStream, BranchesAcrossTheEndOfAPage) {
  for (const int cycles : {10, 37, 100}) {
    for (uint16_t target = 0xBFF0; target <= 0xC008; ++target) {
      SCOPED_TRACE(testing::Message() << "landing at $" << std::hex << target << std::dec << ", " << cycles
                                      << " cycles a line");
      const uint16_t start = static_cast<uint16_t>(target - 40);
      Assembler body(start);
      body.Op(0xA2, 0xF0);          // LDX #$F0
      const uint16_t loop = body.Here();
      body.Op(0x38);                // SEC
      body.BranchTo(0xB0, target);  // BCS target
      while (body.Here() < target) body.Op(0x00);
      body.Op(0xE8);                // INX
      body.BranchTo(0xD0, loop);    // BNE loop
      body.Op16(0x4C, 0xC300);      // JMP $C300
      Cartridge cart;
      for (size_t i = 0; i < body.Bytes.size(); ++i) {
        const uint16_t at = static_cast<uint16_t>(start + i);
        cart.At(at < 0xC000 ? 0 : 3, at) = body.Bytes[i];
      }
      Assembler back = Counting(0xC300);
      back.Op16(0x4C, start);
      cart.Place(3, back);
      cart.Vectors(0xC300, 0xC300, 0xC300);
      cart.CyclesPerLine = cycles;
      EXPECT_EQ(RunBoth(cart), "");
    }
  }
}

// A BRK whose vector leads back to it, so that it runs again and again,
// pushing as it goes: in ROM, in work RAM at $0000 (zeros run as code), and
// in the stack page, where the pushes come round to overwrite it. The NMI
// comes in between; its handler waits some 220 or 230 lines (and 0-12
// more, in steps of 3) and returns with I clear and D set, so that the first BRK
// after it pushes another status than those after it: at 100 cycles a
// line, one of the waits ends a few lines before the frame does, before
// the pushes come round again.
TEST(ProgramStream, ABreakThatLeadsBackToItself) {
  struct Place {
    const char* Name;
    uint16_t At;
  };
  for (const int cycles : {10, 37, 100}) {
    for (int step = 0; step < 10; ++step) {
      const uint8_t wait = static_cast<uint8_t>(17 + step / 5);
      const int fine = step % 5 * 60;
      for (const Place& place : {Place{"Rom", 0xC400}, Place{"WorkRamZeros", 0x0000}, Place{"StackPage", 0x0180}}) {
        SCOPED_TRACE(testing::Message() << place.Name << ", " << cycles << " cycles a line, waits " << int{wait} << " and " << fine);
        Cartridge cart;
        Assembler boot(0xC200);
        boot.Op(0xA9, 0x80);         // LDA #$80
        boot.Op16(0x8D, 0x2000);     // STA $2000: NMI at every vertical blank
        if (place.At < 0x8000) CopyToRam(boot, place.At, {0x00});
        boot.Op16(0x4C, place.At);   // JMP to the BRK
        cart.Place(3, boot);
        if (place.At >= 0xC000) cart.At(3, place.At) = 0x00;
        Assembler nmi = Counting(0xC300);
        nmi.Op(0xA0, wait);          // LDY #wait
        const uint16_t outer = nmi.Here();
        nmi.Op(0xA2, 0x00);          // LDX #0
        const uint16_t inner = nmi.Here();
        nmi.Op(0xCA);                // DEX
        nmi.BranchTo(0xD0, inner);   // BNE inner
        nmi.Op(0x88);                // DEY
        nmi.BranchTo(0xD0, outer);   // BNE outer
        nmi.Op(0xA2, static_cast<uint8_t>(fine + 1));  // LDX #fine + 1
        const uint16_t last = nmi.Here();
        nmi.Op(0xCA);                // DEX
        nmi.BranchTo(0xD0, last);    // BNE last
        nmi.Op(0xBA);                // TSX
        nmi.Op16(0xBD, 0x0101);      // LDA $0101,X: the P the NMI pushed
        nmi.Op(0x29, 0xFB);          // AND #$FB: I clear
        nmi.Op(0x09, 0x08);          // ORA #$08: D set
        nmi.Op16(0x9D, 0x0101);      // STA $0101,X
        nmi.Op(0x40);                // RTI
        cart.Place(3, nmi);
        cart.Vectors(0xC300, 0xC200, place.At);
        cart.CyclesPerLine = cycles;
        EXPECT_EQ(RunBoth(cart), "");
      }
    }
  }
}

// A BRK whose vector leads to an RTI, so that it comes straight back: the
// RTI in ROM, in work RAM, and in the stack page at $01FD, where the BRK's
// third push (the status, with S at $FF) overwrites it, so that the status
// runs as code on into the return address and to $0200, which jumps back.
// At 37 and 100 cycles a line slices end between the BRK and its RTI. The
// NMI returns with I clear and D set, so that the status pushed changes.
TEST(ProgramStream, ABreakWhoseHandlerOnlyReturns) {
  struct Place {
    const char* Name;
    uint16_t At;
  };
  for (const int cycles : {10, 37, 100}) {
    for (const Place& place : {Place{"Rom", 0xC500}, Place{"WorkRam", 0x0400}, Place{"StackPage", 0x01FD}}) {
      SCOPED_TRACE(testing::Message() << place.Name << ", " << cycles << " cycles a line");
      Cartridge cart;
      Assembler boot(0xC200);
      boot.Op(0xA2, 0xFF);         // LDX #$FF
      boot.Op(0x9A);               // TXS
      boot.Op(0xA9, 0x80);         // LDA #$80
      boot.Op16(0x8D, 0x2000);     // STA $2000: NMI at every vertical blank
      if (place.At < 0x8000) CopyToRam(boot, place.At, {0x40});
      CopyToRam(boot, 0x0200, {0x4C, 0x00, 0xC4});  // JMP $C400
      boot.Op16(0x4C, 0xC400);     // JMP to the loop
      cart.Place(3, boot);
      if (place.At >= 0xC000) cart.At(3, place.At) = 0x40;
      Assembler loop(0xC400);
      const uint16_t top = loop.Here();
      loop.Op(0x00);               // BRK
      loop.Op(0xEA);               // (the byte BRK skips)
      loop.Op(0xE8);               // INX
      loop.Op(0x18);               // CLC
      loop.Op(0x69, 0x01);         // ADC #1
      loop.BranchTo(0xD0, top);    // BNE top
      loop.Op(0xE6, 0x21);         // INC $21
      loop.Op16(0x4C, top);        // JMP top
      cart.Place(3, loop);
      Assembler nmi = Counting(0xC300);
      nmi.Op(0xBA);                // TSX
      nmi.Op16(0xBD, 0x0101);      // LDA $0101,X: the P the NMI pushed
      nmi.Op(0x29, 0xFB);          // AND #$FB: I clear
      nmi.Op(0x09, 0x08);          // ORA #$08: D set
      nmi.Op16(0x9D, 0x0101);      // STA $0101,X
      nmi.Op(0x40);                // RTI
      cart.Place(3, nmi);
      cart.Vectors(0xC300, 0xC200, place.At);
      cart.CyclesPerLine = cycles;
      EXPECT_EQ(RunBoth(cart), "");
    }
  }
}

// A delay loop, DEX and a BNE back to it, entered with every value of X in
// turn (0 runs it 256 times): in ROM and in work RAM, in the middle of a
// page and with the branch on the page's last two bytes, at speeds where
// the loop mostly fits in the slice, where it mostly does not, and where
// even 256 rounds fit (near a page's start: a slice's cycles in hand never
// outnumber the page's bytes ahead). After
// it, the status, X and a count go to work RAM. A DEX followed by a BNE
// elsewhere, and a BNE back to an INX, run as they are.
TEST(ProgramStream, DelayLoops) {
  struct Place {
    const char* Name;
    uint16_t Dex;  // where the DEX lies
  };
  for (const int cycles : {10, 37, 100, 400, 1500}) {
    for (const Place& place : {Place{"Rom", 0xC104}, Place{"RomPageEnd", 0xC7FD}, Place{"WorkRam", 0x0204},
                               Place{"WorkRamPageEnd", 0x07FD}}) {
      SCOPED_TRACE(testing::Message() << place.Name << ", " << cycles << " cycles a line");
      const uint16_t top = static_cast<uint16_t>(place.Dex - 4);
      Assembler loop(top);
      loop.Op(0xA6, 0x23);        // LDX $23
      loop.Op(0xE6, 0x23);        // INC $23
      loop.Op(0xCA);              // DEX
      loop.Op(0xD0, 0xFD);        // BNE the DEX
      loop.Op(0x08);              // PHP
      loop.Op(0x68);              // PLA
      loop.Op(0x85, 0x22);        // STA $22
      loop.Op(0x86, 0x21);        // STX $21
      loop.Op(0xE6, 0x20);        // INC $20
      loop.Op(0xA2, 0x03);        // LDX #3
      loop.Op(0xCA);              // DEX
      loop.Op(0xD0, 0x01);        // BNE over the INX
      loop.Op(0xE8);              // INX
      loop.Op(0xE8);              // INX
      loop.Op(0xD0, 0xFD);        // BNE the INX: counts X up to 0
      loop.Op16(0x4C, top);       // JMP top
      Assembler boot(0xC200);
      boot.Op(0xA2, 0xFF);        // LDX #$FF
      boot.Op(0x9A);              // TXS
      if (top < 0x8000) CopyToRam(boot, top, loop.Bytes);
      boot.Op(0xA9, 0x80);        // LDA #$80
      boot.Op16(0x8D, 0x2000);    // STA $2000: NMI at every vertical blank
      boot.Op16(0x4C, top);       // JMP top
      Cartridge cart;
      cart.Place(3, boot);
      if (top >= 0x8000) cart.Place(3, loop);
      Assembler nmi = Counting(0xC300);
      nmi.Op(0x40);               // RTI
      cart.Place(3, nmi);
      cart.Vectors(0xC300, 0xC200, 0xC300);
      cart.CyclesPerLine = cycles;
      EXPECT_EQ(RunBoth(cart), "");
    }
  }
}

// The program runs over the end of the address space, from bank 3 on into
// work RAM at $0000, with an instruction over the seam: one that starts at
// $FFFD (the reset vector's high byte, $C0: CPY #), at $FFFE or at $FFFF.
TEST(ProgramStream, OverTheEndOfTheAddressSpace) {
  struct Seam {
    uint16_t From;
    std::vector<uint8_t> Rom;  // $FFFE and $FFFF
    std::vector<uint8_t> Ram;  // from $0000, before INC $22; JMP $C100
  };
  for (const Seam& seam : {Seam{0xFFFE, {0xAD, 0x04}, {0x03}},         // LDA $0304 over the seam
                           Seam{0xFFFF, {0xEA, 0xAD}, {0x04, 0x03}},   // LDA $0304 from $FFFF
                           Seam{0xFFFD, {0xAD, 0xA9}, {0x5A}}}) {      // CPY #$AD, then LDA #$5A over it
    SCOPED_TRACE(testing::Message() << std::hex << "from $" << seam.From);
    Cartridge cart;
    cart.Vectors(0xC100, 0xC000, 0xC100);
    cart.At(3, 0xFFFE) = seam.Rom[0];
    cart.At(3, 0xFFFF) = seam.Rom[1];
    std::vector<uint8_t> ram = seam.Ram;
    for (uint8_t b : {0xE6, 0x22, 0x4C, 0x00, 0xC1}) ram.push_back(b);  // INC $22; JMP $C100
    Assembler boot(0xC000);
    boot.Op(0x78);  // SEI
    CopyToRam(boot, 0x0000, ram);
    boot.Op16(0x4C, seam.From);
    cart.Place(3, boot);
    Assembler back = Counting(0xC100);
    back.Op16(0x4C, seam.From);
    cart.Place(3, back);
    EXPECT_EQ(RunBoth(cart), "");
  }
}

// Code in the bank at $8000 that switches that bank (a write to the mapper
// from a store or a read-modify-write, in the middle of a page and as the
// page's last instruction), and goes on with the next byte of the new
// bank; each bank counts in a byte of its own and switches on to the next.
TEST(ProgramStream, ABankSwitchedUnderTheRunningCode) {
  for (uint16_t at : {0x8100, 0x87FB, 0x87FD, 0x8FFC}) {
    for (bool modify : {false, true}) {
      SCOPED_TRACE(testing::Message() << std::hex << "switch at $" << at << (modify ? " by INC" : " by STA"));
      Cartridge cart;
      for (int bank = 0; bank < 3; ++bank) {
        // The bank's number sits at $BFF0 + bank (the mapper's register
        // takes the byte written); INC writes the byte read plus one.
        cart.At(bank, static_cast<uint16_t>(0xBFF0 + bank)) = static_cast<uint8_t>(bank);
        Assembler a(at);
        if (modify) {
          a.Op16(0xEE, static_cast<uint16_t>(0xBFF0 + bank));  // INC $BFF0 + bank: bank + 1
        } else {
          a.Op(0xA9, static_cast<uint8_t>((bank + 1) % 3));   // LDA #next
          a.Op16(0x8D, 0x8000);                                // STA $8000
        }
        a.Op(0xE6, static_cast<uint8_t>(0x30 + bank));        // INC $30 + bank, in the new bank
        a.Op16(0x4C, 0xC300);                                 // JMP $C300
        cart.Place(bank, a);
      }
      // With INC, bank 2's switch goes to bank 3: let it count there too.
      cart.At(2, static_cast<uint16_t>(0xBFF2)) = 0xFF;  // INC gives 0
      Assembler boot(0xC200);
      boot.Op(0x78);
      boot.Op(0xA9, 0x00);
      boot.Op16(0x8D, 0x8000);  // bank 0
      boot.Op16(0x4C, at);
      cart.Place(3, boot);
      Assembler back = Counting(0xC300);
      back.Op16(0x4C, at);
      cart.Place(3, back);
      cart.Vectors(0xC300, 0xC200, 0xC300);
      EXPECT_EQ(RunBoth(cart), "");
    }
  }
}

// Code in work RAM that rewrites itself: the operand of the next
// instruction, the opcode after it, and the jump to itself it waits in,
// which the NMI handler turns into a jump on, so that the next slice
// starts at a jump that no longer jumps to itself.
TEST(ProgramStream, CodeInWorkRamThatRewritesItself) {
  Cartridge cart;
  Assembler ram(0x0400);
  ram.Op(0xA9, 0x11);        // 0400 LDA #$11
  ram.Op16(0x8D, 0x0406);    // 0402 STA $0406: the next LDA's operand
  ram.Op(0xA9, 0x00);        // 0405 LDA #(rewritten)
  ram.Op(0x85, 0x24);        // 0407 STA $24
  ram.Op(0xA9, 0xE8);        // 0409 LDA #$E8 (INX)
  ram.Op16(0x8D, 0x0410);    // 040B STA $0410
  ram.Op(0xEA);              // 040E NOP
  ram.Op(0xEA);              // 040F NOP
  ram.Op(0xEA);              // 0410 NOP, then INX
  ram.Op16(0x4C, 0x0414);    // 0411 JMP $0414
  ram.Op16(0x4C, 0x0414);    // 0414 JMP $0414: waits; the handler makes it JMP $0417
  ram.Op(0xE6, 0x25);        // 0417 INC $25
  ram.Op(0xA9, 0x14);        // 0419 LDA #$14
  ram.Op16(0x8D, 0x0415);    // 041B STA $0415: the wait back
  ram.Op16(0x4C, 0x0400);    // 041E JMP $0400
  Assembler boot(0xC200);
  boot.Op(0x78);
  CopyToRam(boot, 0x0400, ram.Bytes);
  boot.Op(0xA9, 0x80);
  boot.Op16(0x8D, 0x2000);   // NMI at vertical blank
  boot.Op16(0x4C, 0x0400);
  cart.Place(3, boot);
  // The handler takes the 93 cycles the NMI leaves of its slice, so that
  // the next slice starts at the rewritten jump.
  Assembler nmi(0xC300);
  nmi.Op(0x48);                              // PHA: 3
  nmi.Op(0xA9, 0x17);                        // 2
  nmi.Op16(0x8D, 0x0415);                    // the wait's target: on; 4
  for (int i = 0; i < 37; ++i) nmi.Op(0xEA);  // 74
  nmi.Op(0x68);                              // PLA: 4
  nmi.Op(0x40);                              // RTI: 6
  cart.Place(3, nmi);
  cart.Vectors(0xC300, 0xC200, 0xC300);
  EXPECT_EQ(RunBoth(cart), "");
}

// Random programs: every byte of the four banks drawn from a seed, so that
// the code runs over page ends and into work RAM and cartridge RAM, jumps
// anywhere, writes the mapper (switching the bank it runs in), the picture
// and sound registers and RAM it may run later, and takes whatever
// interrupts it enables; at a speed of its own.
TEST(ProgramStream, RandomPrograms) {
  for (uint64_t seed = 1; seed <= 150; ++seed) {
    farsk_fuzz::Choices choices(seed);
    Cartridge cart;
    for (uint8_t& b : cart.Prg) b = static_cast<uint8_t>(choices.Below(256));
    // Somewhere sensible to start: the reset vector into bank 3.
    cart.At(3, 0xFFFD) = static_cast<uint8_t>(choices.Between(0xC0, 0xFF));
    cart.CyclesPerLine = choices.Between(10, 250);
    EXPECT_EQ(RunBoth(cart), "") << "seed " << seed << ", " << cart.CyclesPerLine << " cycles a line";
  }
}

}  // namespace
