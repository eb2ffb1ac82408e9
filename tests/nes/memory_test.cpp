// The CPU address space: work RAM mirrors, cartridge RAM, PRG windows,
// mapper writes and the exact-address I/O dispatch.
#include <gtest/gtest.h>

#include "fixtures/console.h"
#include "fixtures/machine_digest.h"
#include "fixtures/midi_sink.h"
#include "nes/memory_inline.h"
#include "nes_ppu/state.h"
#include "snd/midi_voices.h"
#include "input/joypad.h"
#include "nes_ppu/ppu.h"
#include "snd/sound.h"
#include "snd/sound_inline.h"
#include "snd/state.h"

using nes::CpuFetch;
using nes::CpuRead;
using nes::CpuWrite;

TEST(AddressSpace, WorkRamIsSeenFourTimes) {
  fixture::InsertCartridge();
  CpuWrite(0x0801, 0x5A);
  for (uint16_t a : {0x0001, 0x0801, 0x1001, 0x1801}) {
    EXPECT_EQ(CpuRead(a), 0x5A) << std::hex << a;
    EXPECT_EQ(CpuFetch(a), 0x5A) << std::hex << a;
  }
  CpuWrite(0x1FFF, 0xA7);
  EXPECT_EQ(nes::WorkRam[0x07FF], 0xA7);
  EXPECT_EQ(nes::WorkRam[0x0800], 0);  // the bytes past 2 KB are never addressed
}

TEST(AddressSpace, CartridgeRamAnswersForACartridgeWithoutBattery) {
  fixture::InsertCartridge();
  ASSERT_EQ(nes::RomControl1 & 2, 0u);
  CpuWrite(0x7FFF, 0xE7);
  CpuWrite(0x6000, 0x3C);
  EXPECT_EQ(CpuRead(0x7FFF), 0xE7);
  EXPECT_EQ(nes::SaveRam[0x1FFF], 0xE7);
  EXPECT_EQ(CpuRead(0x6000), 0x3C);
  EXPECT_EQ(CpuFetch(0x6000), CpuRead(0x6000));
  EXPECT_EQ(CpuFetch(0x7FFF), CpuRead(0x7FFF));
}

TEST(AddressSpace, WritesToPrgReachOnlyTheMapper) {
  fixture::InsertCartridge();
  fixture::InstallRecordingMapper();
  fixture::Prg(0x8000) = 0x11;
  fixture::Prg(0xFFFF) = 0x22;
  CpuWrite(0x8000, 0x99);
  CpuWrite(0xFFFF, 0x98);
  EXPECT_EQ(CpuRead(0x8000), 0x11);
  EXPECT_EQ(CpuRead(0xFFFF), 0x22);
  EXPECT_EQ(fixture::Prg(0x8000), 0x11);
  ASSERT_EQ(fixture::MapperCalls().size(), 2u);
  EXPECT_EQ(fixture::MapperCalls()[0].Address, 0x8000);
  EXPECT_EQ(fixture::MapperCalls()[0].Value, 0x99);
  EXPECT_EQ(fixture::MapperCalls()[1].Address, 0xFFFF);
}

TEST(AddressSpace, WritesBelow8000NeverReachTheMapper) {
  fixture::InsertCartridge();
  fixture::InstallRecordingMapper();
  std::vector<uint8_t> io(nes::IoRegisters, nes::IoRegisters + sizeof nes::IoRegisters);
  for (uint16_t a : {0x4018, 0x4020, 0x5000, 0x5FFF, 0x6000, 0x7FFF, 0x2008, 0x3FFF}) CpuWrite(a, 0x5A);
  EXPECT_TRUE(fixture::MapperCalls().empty());
  EXPECT_EQ(std::vector<uint8_t>(nes::IoRegisters, nes::IoRegisters + sizeof nes::IoRegisters), io);
  EXPECT_EQ(CpuRead(0x4020), 0xFF);
  EXPECT_EQ(CpuRead(0x5000), 0xFF);
}

TEST(AddressSpace, PrgWindowsFollowTheDefaultMapping) {
  // One 16 KB bank is seen at $8000 and at $C000.
  fixture::InsertCartridge(1);
  nes::PrgRom[0x0000] = 0x12;
  nes::PrgRom[0x3FFF] = 0x34;
  EXPECT_EQ(CpuRead(0x8000), 0x12);
  EXPECT_EQ(CpuRead(0xC000), 0x12);
  EXPECT_EQ(CpuRead(0xBFFF), 0x34);
  EXPECT_EQ(CpuFetch(0xFFFF), 0x34);
}

TEST(IoDispatch, PictureRegistersAreNotMirrored) {
  fixture::InsertCartridge();
  nes_ppu::PpuRegisters[2] = 0xC0;
  EXPECT_EQ(CpuRead(0x2008), 0xFF);
  EXPECT_EQ(CpuRead(0x200A), 0xFF);
  EXPECT_EQ(CpuRead(0x3FFA), 0xFF);
  EXPECT_EQ(nes_ppu::PpuRegisters[2], 0xC0);
  for (uint16_t a : {0x2000, 0x2001, 0x2003, 0x2004, 0x2005, 0x2006}) EXPECT_EQ(CpuRead(a), 0xFF) << std::hex << a;
  EXPECT_EQ(CpuRead(0x2002), 0xC0);
  EXPECT_EQ(nes_ppu::PpuRegisters[2], 0x00);
  // Writes to $2008 and $200E reach neither the control byte nor the VRAM
  // address.
  CpuWrite(0x2008, 0x80);
  CpuWrite(0x200E, 0x21);
  EXPECT_EQ(nes_ppu::PpuRegisters[0], 0);
  EXPECT_EQ(nes_ppu::VramAddress, 0);
}

TEST(IoDispatch, SoundRegistersReadBackWhatWasWritten) {
  fixture::InsertCartridge();
  CpuWrite(0x4000, 0x3F);
  CpuWrite(0x4013, 0x77);
  CpuWrite(0x4015, 0x0A);
  EXPECT_EQ(CpuRead(0x4000), 0x3F);
  EXPECT_EQ(CpuRead(0x4013), 0x77);
  EXPECT_EQ(CpuRead(0x4015), 0x0A);
  EXPECT_EQ(CpuRead(0x4018), 0xFF);
  CpuWrite(0x4014, 0x02);  // sprite DMA: nothing stored
  EXPECT_EQ(CpuRead(0x4014), 0);
}

TEST(IoDispatch, StatusByteShowsTheLengthCounters) {
  fixture::InsertCartridge();
  CpuWrite(0x4015, 0x00);
  CpuWrite(0x4000, 0x20);  // square 1 with its length counter in use
  CpuWrite(0x4003, 0x18);  // length 1
  EXPECT_EQ(CpuRead(0x4015) & 0x01, 0x01);
  for (int i = 0; i < 2 * 244; ++i) snd::LengthCounterStep();
  EXPECT_EQ(CpuRead(0x4015) & 0x01, 0x00);
}

TEST(IoDispatch, JoypadsAnswerAt4016And4017) {
  fixture::InsertCartridge();
  input::PadState[0] = 0x05;  // A and Select
  input::PadState[1] = 0x02;
  CpuWrite(0x4016, 1);
  CpuWrite(0x4016, 0);
  EXPECT_EQ(CpuRead(0x4016), 1);
  EXPECT_EQ(CpuRead(0x4016), 0);
  EXPECT_EQ(CpuRead(0x4016), 1);
  EXPECT_EQ(CpuRead(0x4017), 0);
  EXPECT_EQ(CpuRead(0x4017), 1);
  EXPECT_EQ(nes::IoRegisters[0x16], 0);
}

TEST(IoDispatch, FetchNeverTouchesIo) {
  fixture::InsertCartridge();
  nes_ppu::PpuRegisters[2] = 0xC0;
  nes_ppu::VramAddress = 0x2345;
  nes_ppu::VramFirstRead = 0;
  input::PadShift[0] = 3;
  input::PadShift[1] = 5;
  // Nothing is mapped there for the program stream: it reads $FF, the same
  // undefined one-byte opcode at every address, whatever the registers hold.
  int notFF = 0;
  for (uint32_t a = 0x2000; a < 0x6000; ++a) notFF += CpuFetch(static_cast<uint16_t>(a)) != 0xFF;
  EXPECT_EQ(notFF, 0);
  EXPECT_EQ(nes_ppu::PpuRegisters[2], 0xC0);
  EXPECT_EQ(nes_ppu::VramAddress, 0x2345);
  EXPECT_EQ(input::PadShift[0], 3);
  EXPECT_EQ(input::PadShift[1], 5);
  // The program stream at $2007 moves nothing, while the decoded read does.
  CpuRead(0x2007);
  EXPECT_EQ(nes_ppu::VramAddress, 0x2346);
}

TEST(IoDispatch, InstructionsFetchingFromIoSpaceLeaveItAlone) {
  // A program that jumps into $2002 runs whatever CpuFetch gives there
  // without clearing the status flags.
  fixture::InsertCartridge();
  nes_ppu::PpuRegisters[2] = 0xC0;
  fixture::SetCpu(0x2002);
  fixture::Step(3);
  EXPECT_EQ(nes_ppu::PpuRegisters[2], 0xC0);
}

// A board's register in I/O space is a port of the table: the CPU reads and
// writes it there, and it goes when a mapper is selected again.
namespace {
uint8_t BoardRegister = 0;
}

TEST(IoDispatch, AnAddedPortAnswersUntilAMapperIsSelected) {
  fixture::InsertCartridge();
  nes::AddIoPort(
      0x5100,
      {[](uint16_t) -> uint8_t { return BoardRegister; }, [](uint16_t, uint8_t v) { BoardRegister = v; }, {}, {}});
  CpuWrite(0x5100, 0x42);
  EXPECT_EQ(BoardRegister, 0x42);
  EXPECT_EQ(CpuRead(0x5100), 0x42);
  EXPECT_EQ(CpuRead(0x5101), 0xFF) << "the next address is still nothing";
  ASSERT_TRUE(nes::StartCartridge());
  EXPECT_EQ(CpuRead(0x5100), 0xFF);
  CpuWrite(0x5100, 0x17);
  EXPECT_EQ(BoardRegister, 0x42);
}

// A port added over one of the console's own, whose accesses have paths of
// their own, takes its accesses until a mapper is selected again; then the
// console's port answers again.
TEST(IoDispatch, APortAddedOverAConsolePortTakesItsAccesses) {
  fixture::InsertCartridge();
  for (uint16_t address : {0x2002, 0x2005, 0x2006, 0x2007, 0x4011, 0x4016, 0x4017}) {
    SCOPED_TRACE(testing::Message() << std::hex << "$" << address);
    ASSERT_TRUE(nes::StartCartridge());
    nes::AddIoPort(address,
                   {[](uint16_t) -> uint8_t { return 0x5D; }, [](uint16_t, uint8_t v) { BoardRegister = v; }, {}, {}});
    BoardRegister = 0;
    const nes_ppu::PpuState picture = nes_ppu::State;
    const nes::IoState registers = nes::Io;
    CpuWrite(address, 0x42);
    EXPECT_EQ(BoardRegister, 0x42);
    EXPECT_EQ(CpuRead(address), 0x5D);
    EXPECT_TRUE(nes_ppu::State == picture) << "the picture registers are left alone";
    EXPECT_TRUE(nes::Io == registers) << "the register bytes are left alone";
    ASSERT_TRUE(nes::StartCartridge());
    BoardRegister = 0;
    CpuWrite(address, 0x17);
    EXPECT_EQ(BoardRegister, 0) << "the console's port is back";
  }
  // The console's own paths are back too: the scroll and the level register.
  nes_ppu::ScrollToggle = 0;
  CpuWrite(0x2005, 0x21);
  EXPECT_EQ(nes_ppu::PendingScrollX, 0x21);
  CpuWrite(0x4011, 0x33);
  EXPECT_EQ(CpuRead(0x4011), 0x33);
}

// A port added after a mapper is selected again takes the first free row:
// the address that had that row before answers as nothing, not as the new
// port.
TEST(IoDispatch, APortOfTheNextCartridgeAnswersAtItsOwnAddressOnly) {
  fixture::InsertCartridge();
  nes::AddIoPort(0x5100, {[](uint16_t) -> uint8_t { return 0x11; }, [](uint16_t, uint8_t) {}, {}, {}});
  nes::AddIoPort(0x5101, {[](uint16_t) -> uint8_t { return 0x22; }, [](uint16_t, uint8_t) {}, {}, {}});
  ASSERT_TRUE(nes::StartCartridge());
  nes::AddIoPort(0x5800, {[](uint16_t) -> uint8_t { return 0x33; }, [](uint16_t, uint8_t) {}, {}, {}});
  nes::AddIoPort(0x5801, {[](uint16_t) -> uint8_t { return 0x44; }, [](uint16_t, uint8_t) {}, {}, {}});
  EXPECT_EQ(CpuRead(0x5800), 0x33);
  EXPECT_EQ(CpuRead(0x5801), 0x44);
  EXPECT_EQ(CpuRead(0x5100), 0xFF);
  EXPECT_EQ(CpuRead(0x5101), 0xFF);
}

// The ports whose accesses have a path of their own in IoRead and IoWrite:
// each access there leaves the machine as its row's Read or Write does,
// from the same machine, with console sound off and on.
TEST(IoDispatch, PathsOfTheirOwnDoWhatTheRowsDo) {
  fixture::InsertCartridge();
  platform::MidiRecorder sink;
  fixture::ScopedMidiSink installed(&sink);
  auto machine = [&sink](int variant) {
    nes_ppu::PpuRegisters[0] = variant & 1 ? 0x04 : 0x00;  // $2007 steps by 32 or by 1
    nes_ppu::PpuRegisters[1] = 0x18;
    nes_ppu::PpuRegisters[3] = static_cast<uint8_t>(0x21 * variant);
    std::memset(nes::VideoMemory, 0x3C, nes::AreaSize);
    std::memset(nes::SpriteMemory, 0xC3, nes::AreaSize);
    nes_ppu::PpuRegisters[2] = static_cast<uint8_t>(0x40 * (variant & 3));
    nes_ppu::VramAddress = variant & 2 ? 0x3F00 : 0x2345;
    nes_ppu::VramFirstRead = static_cast<uint8_t>(variant & 1);
    nes_ppu::ScrollToggle = static_cast<uint8_t>((variant >> 1) & 1);
    nes_ppu::ScrollChanged = 0;
    input::PadState[0] = 0xA5;
    input::PadState[1] = 0x3C;
    input::PadShift[0] = static_cast<uint8_t>(variant & 7);
    input::PadShift[1] = static_cast<uint8_t>((variant + 3) & 7);
    // Length counters on (bit 5 of each channel's first register) in half
    // of the variants, and some of them counting.
    for (int i = 0; i < 0x18; ++i) nes::IoRegisters[i] = static_cast<uint8_t>(0x11 * i + 0x20 * (variant & 1) + variant);
    for (int c = 0; c < 4; ++c) snd::LengthCounters[c] = static_cast<uint8_t>(c * variant);
    snd::SoundOpen(nullptr, 44, 255);  // the voices as at a cartridge's start
    sink.Messages.clear();
    sink.Resets = 0;
  };
  for (bool console : {false, true}) {
    snd::ConsoleSound = console;
    for (uint16_t address : {0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x4000, 0x4001, 0x4002,
                             0x4003, 0x4004, 0x400A, 0x400C, 0x400F, 0x4010, 0x4011, 0x4012, 0x4013, 0x4015, 0x4016,
                             0x4017}) {
      const nes::IoPort& row = nes::PortAt(address);
      for (int variant = 0; variant < 8; ++variant) {
        for (uint8_t value : {0x00, 0x5A, 0xEF, 0xFF}) {
          SCOPED_TRACE(testing::Message() << std::hex << "$" << address << " value " << int{value} << ", variant "
                                          << variant << (console ? ", console sound" : ""));
          machine(variant);
          nes::IoWrite(address, value);
          const fixture::Digest path = fixture::TakeDigest(sink);
          machine(variant);
          row.Write(address, value);
          const int apart = fixture::FirstDifference(path, fixture::TakeDigest(sink));
          EXPECT_EQ(apart, fixture::PartCount) << "write: " << fixture::PartNames[apart % fixture::PartCount];
        }
        machine(variant);
        const uint8_t read = nes::IoRead(address);
        const fixture::Digest path = fixture::TakeDigest(sink);
        machine(variant);
        EXPECT_EQ(read, row.Read(address)) << std::hex << "$" << address << ", variant " << variant;
        const int apart = fixture::FirstDifference(path, fixture::TakeDigest(sink));
        EXPECT_EQ(apart, fixture::PartCount)
            << std::hex << "read of $" << address << ", variant " << variant << ": "
            << fixture::PartNames[apart % fixture::PartCount];
      }
    }
  }
  snd::ConsoleSound = false;
  snd::SoundClose();
}
