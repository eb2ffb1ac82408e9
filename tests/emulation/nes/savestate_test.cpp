/*
 * Saves, reloads and truncates snapshots of the emulated machine's memory and checks which bytes
 * move. SaveState and LoadState take no arguments: they build the snapshot's path from the global
 * cartridge folder and name, which the fixture points at a temporary folder before each test. A
 * typical test fills the areas with a seeded pattern, saves, overwrites memory and loads again.
 * Work RAM, sprite memory and video memory are in the file, one after the other; cartridge RAM and
 * the CPU registers are not. File errors arrive as platform::IoError naming the snapshot.
 */
#include "nes/savestate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/files.h"
#include "robust/fault_folders.h"
#include "temp_folder.h"
#include "Vc6502/cpu.h"
#include "nes/areas.h"
#include "nes/rom.h"
#include "Vc6502/state.h"

namespace {

using farsk_test::ReadBytes;
using farsk_test::TempFolder;
using farsk_test::WriteBytes;
using nes::AreaSize;

// A test that needs another folder sets RomFolder again in its body, after SetUp has run.
class SaveStates : public ::testing::Test {
 protected:
  void SetUp() override {
    nes::RomFolder = folder.Path();
    nes::RomFileName = "Game.nes";
  }
  // Distinct contents in each area, so that a swap or shift shows.
  static void FillAreas(uint8_t seed) {
    // With seed 0 the areas begin with 0, 1 and 2. The term i >> 8 gives each page of video memory
    // its own offset: byte 256 is 3 where byte 0 is 2.
    for (size_t i = 0; i < AreaSize; ++i) {
      nes::WorkRam[i] = static_cast<uint8_t>(i * 7 + seed);
      nes::SpriteMemory[i] = static_cast<uint8_t>(i * 13 + seed + 1);
      nes::VideoMemory[i] = static_cast<uint8_t>(i * 31 + (i >> 8) + seed + 2);
    }
  }
  TempFolder folder;
};

TEST_F(SaveStates, TheFileIsTheThreeAreasInOrder) {
  FillAreas(0);
  // The two marks differ from the pattern, which puts 1 and 0x41 at these places, and pin the area
  // offsets 32768 and 65536 by single bytes.
  nes::SpriteMemory[0] = 0xC3;
  nes::VideoMemory[0x3F00] = 0x2A;
  nes::SaveState();
  std::vector<uint8_t> file = ReadBytes(folder / "Game.st");
  // Three areas of 32768 bytes. This is an ASSERT because the comparisons below read up to that
  // size.
  ASSERT_EQ(file.size(), 98304u);
  EXPECT_EQ(0, std::memcmp(file.data(), nes::WorkRam, AreaSize));
  EXPECT_EQ(0, std::memcmp(file.data() + 32768, nes::SpriteMemory, AreaSize));
  EXPECT_EQ(0, std::memcmp(file.data() + 65536, nes::VideoMemory, AreaSize));
  EXPECT_EQ(file[32768], 0xC3);
  EXPECT_EQ(file[65536 + 0x3F00], 0x2A);
}

TEST_F(SaveStates, TheFileIsNamedAfterTheWholeCartridgeNameBeforeItsExtension) {
  // Only the part from the last dot on is replaced, and a dot that begins the name does not start
  // an extension.
  const std::pair<const char*, const char*> cases[] = {{"Game.nes", "Game.st"},
                                                       {"a.b.nes", "a.b.st"},
                                                       {"Demo Vol. 2.nes", "Demo Vol. 2.st"},
                                                       {"noext", "noext.st"},
                                                       {".hidden", ".hidden.st"}};
  for (const auto& [rom, state] : cases) {
    // Each row gets an empty folder, so the listing also proves that saving leaves no second file
    // behind.
    TempFolder here;
    nes::RomFolder = here.Path();
    nes::RomFileName = rom;
    nes::SaveState();
    EXPECT_EQ(farsk_test::FileNames(here.Path()), std::vector<std::string>{state}) << rom;
  }
}

TEST_F(SaveStates, LoadRestoresTheAreasAndTouchesNothingElse) {
  FillAreas(5);
  std::vector<uint8_t> work(nes::WorkRam, nes::WorkRam + AreaSize);
  std::vector<uint8_t> sprites(nes::SpriteMemory, nes::SpriteMemory + AreaSize);
  std::vector<uint8_t> video(nes::VideoMemory, nes::VideoMemory + AreaSize);
  // The values run A, P, X, Y, S, PC, CyclesPerLine, CycleBudget. Each differs from the set
  // assigned before the second load, so a register that came back from the file would show.
  Vc6502::Cpu = Vc6502::CpuRegisters{0x11, 0xE5, 0x22, 0x33, 0xF0, 0xC123, 150, -7};
  nes::SaveState();

  // Save then load at once: nothing changes.
  nes::LoadState();
  EXPECT_EQ(0, std::memcmp(work.data(), nes::WorkRam, AreaSize));
  EXPECT_EQ(0, std::memcmp(sprites.data(), nes::SpriteMemory, AreaSize));
  EXPECT_EQ(0, std::memcmp(video.data(), nes::VideoMemory, AreaSize));

  // Play on, then load: the memory of the snapshot comes back, the CPU and
  // the cartridge RAM stay as they are now.
  FillAreas(99);
  std::memset(nes::SaveRam, 0x5C, AreaSize);
  Vc6502::Cpu = Vc6502::CpuRegisters{0x44, 0x24, 0x55, 0x66, 0x80, 0xD000, 40, 3};
  nes::LoadState();
  EXPECT_EQ(0, std::memcmp(work.data(), nes::WorkRam, AreaSize));
  EXPECT_EQ(0, std::memcmp(sprites.data(), nes::SpriteMemory, AreaSize));
  EXPECT_EQ(0, std::memcmp(video.data(), nes::VideoMemory, AreaSize));
  for (size_t i = 0; i < AreaSize; ++i) ASSERT_EQ(nes::SaveRam[i], 0x5C) << i;
  const Vc6502::CpuRegisters& c = Vc6502::Cpu;
  EXPECT_EQ(c.A, 0x44);
  EXPECT_EQ(c.P, 0x24);
  EXPECT_EQ(c.X, 0x55);
  EXPECT_EQ(c.Y, 0x66);
  EXPECT_EQ(c.S, 0x80);
  EXPECT_EQ(c.PC, 0xD000);
  EXPECT_EQ(c.CyclesPerLine, 40);
  EXPECT_EQ(c.CycleBudget, 3);
}

TEST_F(SaveStates, AShortFileFillsWhatItHoldsAndLeavesTheRest) {
  std::memset(nes::WorkRam, 1, AreaSize);
  std::memset(nes::SpriteMemory, 2, AreaSize);
  std::memset(nes::VideoMemory, 3, AreaSize);
  // The file covers all of work RAM and the first 100 bytes of sprite memory, then ends.
  WriteBytes(folder / "Game.st", std::vector<uint8_t>(32768 + 100, 0xAB));
  nes::LoadState();
  for (size_t i = 0; i < AreaSize; ++i) {
    ASSERT_EQ(nes::WorkRam[i], 0xAB) << i;
    ASSERT_EQ(nes::SpriteMemory[i], i < 100 ? 0xAB : 2) << i;
    ASSERT_EQ(nes::VideoMemory[i], 3) << i;
  }
}

TEST_F(SaveStates, BytesBeyondTheThreeAreasAreIgnored) {
  std::vector<uint8_t> file(98304 + 500, 0x77);
  // This is the last byte of the third area, 65536 + 32767. Its neighbours are 0x77, so reading
  // one byte too far or too short would show.
  file[98303] = 0x01;
  WriteBytes(folder / "Game.st", file);
  nes::LoadState();
  EXPECT_EQ(nes::VideoMemory[AreaSize - 1], 0x01);
  EXPECT_EQ(nes::WorkRam[0], 0x77);
}

TEST_F(SaveStates, AMissingFileRaisesBeforeAnyAreaIsTouched) {
  FillAreas(3);
  std::vector<uint8_t> work(nes::WorkRam, nes::WorkRam + AreaSize);
  try {
    nes::LoadState();
    FAIL() << "no error raised";
  } catch (const platform::IoError& e) {
    EXPECT_EQ(e.File(), folder / "Game.st");
  }
  // Work RAM stands first in the file, so it would be the first area to change.
  EXPECT_EQ(0, std::memcmp(work.data(), nes::WorkRam, AreaSize));
}

TEST_F(SaveStates, AFailedSaveKeepsThePreviousFile) {
  farsk_test::FaultFolder fault(1024);
  nes::RomFolder = fault.Path();
  FillAreas(1);
  nes::SaveState();
  std::vector<uint8_t> before = ReadBytes(fault / "Game.st");
  // The new pattern differs from the saved one in every byte, so even a partly overwritten file
  // would not equal before.
  FillAreas(2);
  // The temporary file cannot be made in a read-only folder.
  if (!fault.MakeReadOnly()) GTEST_SKIP() << "no read-only folder can be made: " << fault.WhyNot();
  try {
    nes::SaveState();
    FAIL() << "no error raised";
  } catch (const platform::IoError& e) {
    // The error names the snapshot the caller asked for, not the temporary file that could not be
    // made.
    EXPECT_EQ(e.File(), fault / "Game.st");
  }
  EXPECT_EQ(ReadBytes(fault / "Game.st"), before);
}

}  // namespace
