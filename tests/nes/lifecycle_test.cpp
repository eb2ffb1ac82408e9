/*
 * Follows a cartridge from opening to freeing, with an eye on its battery file and on the machine
 * state that a reset clears or keeps. Tests copy a fixture cartridge into a temporary folder, run
 * it for a few frames through the FrameStopper or only load it with PrepareCartridge, then look at
 * the global memory areas and at the files in the folder. The boot count that the fixture program
 * keeps in its RAM tells whether an earlier battery file was read. The machine is global, so
 * TearDown frees whatever cartridge a test leaves behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "frame_stopper.h"
#include "input/joypad.h"
#include "input/state.h"
#include "nes/areas.h"
#include "nes/cartridge.h"
#include "nes/machine.h"
#include "nes/rom.h"
#include "nes_ppu/ppu.h"
#include "nes_ppu/sequencer.h"
#include "nes_ppu/state.h"
#include "platform/files.h"
#include "robust/fault_folders.h"
#include "temp_folder.h"
#include "Vc6502/cpu.h"
#include "Vc6502/state.h"

namespace {

using farsk_test::FileNames;
using farsk_test::FrameStopper;
using farsk_test::ReadBytes;
using farsk_test::TempFolder;
using farsk_test::WriteBytes;
using nes::AreaSize;

// The fixtures count their boots at $6010 (cartridge RAM) and copy the count
// to $0010 (work RAM).
constexpr size_t BootCount = 0x10;

std::string Fixture(const std::string& name) { return std::string(FARSK_CART_DIR) + "/" + name; }

// A copy of a fixture cartridge under another name, in a folder of the test.
std::string Place(const TempFolder& folder, const std::string& fixture, const std::string& name) {
  // The battery file is written beside the cartridge, so running a copy keeps it out of the shared
  // fixture folder and gives each test a folder whose whole content it can check.
  std::filesystem::copy_file(Fixture(fixture), folder / name);
  return folder / name;
}

class Lifecycle : public ::testing::Test {
 protected:
  // No cartridge is left for the next test; one whose battery file can no
  // longer be written (its folder is gone) is dropped without it.
  void TearDown() override {
    nes::Running = 0;
    try {
      nes::FreeCartridge();
    } catch (const platform::IoError&) {
      // A failed write leaves the cartridge loaded, so it has to be freed a second time, now with
      // writing turned off so that the same error cannot come again.
      nes::MayWriteBattery = false;
      nes::FreeCartridge();
    }
  }
  FrameStopper emulator;
};

TEST_F(Lifecycle, TheBatteryFileIsNamedAfterTheCartridgeAndFoundAgain) {
  // Only the last extension is replaced, so "a.b.nes" gives "a.b.sav"; a name without one gets
  // .sav added.
  const std::pair<const char*, const char*> cases[] = {
      {"Zelda.nes", "Zelda.sav"}, {"a.b.nes", "a.b.sav"}, {"Dr. Mario.nes", "Dr. Mario.sav"}, {"noext", "noext.sav"}};
  for (const auto& [rom, battery] : cases) {
    TempFolder folder;
    std::string path = Place(folder, "battery.nes", rom);
    emulator.Open(path);
    EXPECT_EQ(nes::SaveRam[BootCount], 1) << rom;
    nes::CloseCartridge();
    std::vector<std::string> expected{battery, rom};
    // Sorted to match the listing: Zelda.nes comes before Zelda.sav, though the battery name is
    // put in first.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FileNames(folder.Path()), expected) << rom;
    std::vector<uint8_t> saved = ReadBytes(folder / battery);
    ASSERT_EQ(saved.size(), 32768u) << rom;
    EXPECT_EQ(saved[BootCount], 1) << rom;

    // The next run starts with the kept RAM and counts on from it.
    emulator.Open(path);
    EXPECT_EQ(nes::SaveRam[BootCount], 2) << rom;
    nes::CloseCartridge();
    EXPECT_EQ(ReadBytes(folder / battery)[BootCount], 2) << rom;
  }
}

TEST_F(Lifecycle, ABatteryFileFillsSaveRamFromItsStartUpToItsLength) {
  // A saved file has 32768 bytes, so one length is shorter than that and the other longer.
  for (size_t length : {size_t{100}, size_t{40000}}) {
    TempFolder folder;
    std::string path = Place(folder, "battery.nes", "Game.nes");
    std::vector<uint8_t> file(length);
    // The values run from 1 to 251 and are never 0, so a byte read from the file cannot be taken
    // for a cleared one. Byte 250 is 251 and byte 251 is 1 again.
    for (size_t i = 0; i < length; ++i) file[i] = static_cast<uint8_t>(i % 251 + 1);
    WriteBytes(folder / "Game.sav", file);
    // Old contents that must not survive: after a file of 100 bytes, everything from byte 100 on
    // has to read 0, not 0xEE.
    std::memset(nes::SaveRam, 0xEE, AreaSize);
    // Loads the cartridge without running it, so the boot count does not change the bytes compared
    // below.
    ASSERT_TRUE(nes::PrepareCartridge(path));
    for (size_t i = 0; i < AreaSize; ++i) ASSERT_EQ(nes::SaveRam[i], i < length ? file[i] : 0) << length << " at " << i;
    nes::FreeCartridge();
  }
}

TEST_F(Lifecycle, ASecondFreeWritesNothing) {
  TempFolder folder;
  emulator.Open(Place(folder, "battery.nes", "Game.nes"));
  nes::FreeCartridge();
  EXPECT_FALSE(nes::CartridgeLoaded());
  // With the file removed, any write by the second free would bring it back.
  ASSERT_TRUE(std::filesystem::remove(folder / "Game.sav"));
  nes::FreeCartridge();
  EXPECT_FALSE(std::filesystem::exists(folder / "Game.sav"));
}

TEST_F(Lifecycle, ACartridgeWithoutBatteryNeverReadsOrWritesABatteryFile) {
  TempFolder folder;
  std::string path = Place(folder, "no_battery.nes", "Game.nes");
  emulator.Open(path);
  nes::CloseCartridge();
  EXPECT_EQ(FileNames(folder.Path()), std::vector<std::string>{"Game.nes"});

  // Had this file been read, the boot count would go from 0x40 to 0x41; the check below wants 1.
  std::vector<uint8_t> stranger(AreaSize, 0x40);
  WriteBytes(folder / "Game.sav", stranger);
  emulator.Open(path);
  EXPECT_EQ(nes::SaveRam[BootCount], 1) << "the file was read";
  nes::CloseCartridge();
  EXPECT_EQ(ReadBytes(folder / "Game.sav"), stranger);
}

TEST_F(Lifecycle, OpeningAnotherCartridgeWhileOneRunsWritesTheFirstBatteryIntoItsOwnFolder) {
  TempFolder first, second;
  std::string a = Place(first, "battery.nes", "Game.nes");
  std::string b = Place(second, "battery.nes", "Other.nes");
  platform::Window* window = farsk_test::MakeTestWindow();
  // The second cartridge is opened from inside a window procedure while the first is still
  // running. The stop is set before OpenCartridge, so that it is in place when the new cartridge
  // runs.
  farsk_test::TestWindowAction() = [&] {
    emulator.StopAfter(3);
    nes::OpenCartridge(b);
  };
  emulator.Open(a, 10, 2, [&] { platform::PostMessage(window, 0x8001); });
  EXPECT_EQ(FileNames(first.Path()), (std::vector<std::string>{"Game.nes", "Game.sav"}));
  EXPECT_EQ(ReadBytes(first / "Game.sav")[BootCount], 1);
  // The second cartridge has run but has not been closed, so its battery file does not exist yet;
  // it appears only after CloseCartridge.
  EXPECT_EQ(FileNames(second.Path()), std::vector<std::string>{"Other.nes"});
  EXPECT_EQ(nes::RomFileName, "Other.nes");
  EXPECT_EQ(nes::SaveRam[BootCount], 1);
  nes::CloseCartridge();
  EXPECT_EQ(FileNames(second.Path()), (std::vector<std::string>{"Other.nes", "Other.sav"}));
}

TEST_F(Lifecycle, ReopeningTheRunningCartridgeWritesItsBatteryBeforeReadingIt) {
  TempFolder folder;
  std::string path = Place(folder, "battery.nes", "Game.nes");
  platform::Window* window = farsk_test::MakeTestWindow();
  farsk_test::TestWindowAction() = [&] {
    emulator.StopAfter(3);
    nes::OpenCartridge(path);
  };
  emulator.Open(path, 10, 2, [&] { platform::PostMessage(window, 0x8001); });
  // The first boot leaves 1 in RAM. Only if that is written out before the file is read can the
  // second boot count on to 2; in the other order there is no file yet and the count would be 1.
  EXPECT_EQ(nes::SaveRam[BootCount], 2);
  EXPECT_EQ(nes::WorkRam[BootCount], 2);
}

TEST_F(Lifecycle, AnUnsupportedMapperLeavesTheEmulationStoppedAndRunsNothing) {
  TempFolder folder;
  // Taken before the open, so that the program counter and frame number can be shown not to have
  // moved.
  Vc6502::CpuRegisters before = Vc6502::Cpu;
  uint64_t frames = nes_ppu::FrameNumber;
  emulator.Open(Place(folder, "mapper255.nes", "Odd.nes"));
  EXPECT_EQ(nes::Running, 0);
  EXPECT_EQ(nes_ppu::FrameNumber, frames);
  // The image stays loaded although it cannot run: loaded and ready are separate states.
  EXPECT_TRUE(nes::CartridgeLoaded());
  EXPECT_FALSE(nes::CartridgeReady());
  EXPECT_EQ(Vc6502::Cpu.PC, before.PC) << "the machine was reset";
  EXPECT_EQ(nes::WorkRam[BootCount], 0);
  EXPECT_EQ(nes::SaveRam[BootCount], 0);
}

TEST_F(Lifecycle, ResetMachineResetsRegistersAndKeepsMemoryAndSpeed) {
  TempFolder folder;
  ASSERT_TRUE(nes::PrepareCartridge(Place(folder, "battery.nes", "Game.nes")));
  // A different pattern for each area, so that clearing one or copying one over another shows up
  // in the comparison.
  for (size_t i = 0; i < AreaSize; ++i) {
    nes::WorkRam[i] = static_cast<uint8_t>(i * 3 + 1);
    nes::SaveRam[i] = static_cast<uint8_t>(i * 5 + 2);
    nes::VideoMemory[i] = static_cast<uint8_t>(i * 7 + 3);
  }
  std::vector<uint8_t> work(nes::WorkRam, nes::WorkRam + AreaSize);
  std::vector<uint8_t> save(nes::SaveRam, nes::SaveRam + AreaSize);
  std::vector<uint8_t> video(nes::VideoMemory, nes::VideoMemory + AreaSize);
  Vc6502::Cpu.CyclesPerLine = 150;
  Vc6502::Cpu.PC = 0x1234;
  // From here on each register gets a value other than the one a reset gives it. That is why
  // VramFirstRead and FrameSkip are set to 0: they must come back as 1 and 2.
  std::memset(nes_ppu::PpuRegisters, 0xFF, sizeof nes_ppu::PpuRegisters);
  nes_ppu::VramAddress = 0x2345;
  nes_ppu::VramFirstRead = 0;
  nes_ppu::ScrollToggle = 1;
  nes_ppu::Scanline = 100;
  nes_ppu::FrameSkip = 0;
  nes_ppu::FrameSkipCounter = 1;
  input::PadState[0] = input::PadState[1] = 0xFF;
  input::PadShift[0] = 3;
  input::PadShift[1] = 5;

  nes::ResetMachine();

  EXPECT_EQ(0, std::memcmp(work.data(), nes::WorkRam, AreaSize));
  EXPECT_EQ(0, std::memcmp(save.data(), nes::SaveRam, AreaSize));
  EXPECT_EQ(0, std::memcmp(video.data(), nes::VideoMemory, AreaSize));
  // The speed is a setting and not part of the console's state, so it outlives the reset although
  // it is kept beside the CPU registers.
  EXPECT_EQ(Vc6502::Cpu.CyclesPerLine, 150);
  EXPECT_EQ(Vc6502::Cpu.PC, 0xC000) << "the fixture's reset vector";
  for (uint8_t r : nes_ppu::PpuRegisters) EXPECT_EQ(r, 0);
  EXPECT_EQ(nes_ppu::VramAddress, 0);
  EXPECT_EQ(nes_ppu::VramFirstRead, 1);
  EXPECT_EQ(nes_ppu::ScrollToggle, 0);
  EXPECT_EQ(nes_ppu::Scanline, 0);
  EXPECT_EQ(nes_ppu::FrameSkip, 2);
  EXPECT_EQ(nes_ppu::FrameSkipCounter, 0);
  for (int pad = 0; pad < 2; ++pad) {
    EXPECT_EQ(input::PadState[pad], 0);
    EXPECT_EQ(input::PadShift[pad], 0);
  }
}

// Play mode: every frame drawn; the plain program's one in three otherwise.
TEST_F(Lifecycle, ResetMachineSkipsNoFrameWhenEveryFrameIsDrawn) {
  TempFolder folder;
  ASSERT_TRUE(nes::PrepareCartridge(Place(folder, "battery.nes", "Game.nes")));
  nes_ppu::DrawEveryFrame = true;
  nes_ppu::FrameSkipCounter = 1;
  nes::ResetMachine();
  EXPECT_EQ(nes_ppu::FrameSkip, 0);
  EXPECT_EQ(nes_ppu::FrameSkipCounter, 0);
  // The flag is global and would carry over into later tests; clearing it also shows that the next
  // reset goes back to skipping two frames.
  nes_ppu::DrawEveryFrame = false;
  nes::ResetMachine();
  EXPECT_EQ(nes_ppu::FrameSkip, 2);
}

TEST_F(Lifecycle, AFailedBatteryWriteKeepsTheOldFileAndTheCartridge) {
  farsk_test::FaultFolder folder(1024);
  std::filesystem::copy_file(Fixture("battery.nes"), folder / "Game.nes");
  std::string path = folder / "Game.nes";
  emulator.Open(path);
  // This first close leaves a file with count 1, and the next boot raises the count in RAM to 2,
  // so the old file and the unsaved RAM can be told apart.
  nes::CloseCartridge();
  emulator.Open(path);
  ASSERT_EQ(nes::SaveRam[BootCount], 2);
  // The temporary file cannot be made in a read-only folder.
  if (!folder.MakeReadOnly()) GTEST_SKIP() << "no read-only folder can be made: " << folder.WhyNot();
  try {
    nes::CloseCartridge();
    FAIL() << "no error raised";
  } catch (const platform::IoError& e) {
    // The error names the battery file itself, not the temporary file that could not be made.
    EXPECT_EQ(e.File(), folder / "Game.sav");
  }
  EXPECT_EQ(ReadBytes(folder / "Game.sav")[BootCount], 1);
  // The rest of the free was not carried out: the RAM can still be saved.
  EXPECT_TRUE(nes::CartridgeLoaded());
  EXPECT_EQ(nes::SaveRam[BootCount], 2);
  ASSERT_TRUE(folder.MakeWritable());
  // The same free succeeds once the folder can be written, and the count of 2 that was held in RAM
  // reaches the file.
  nes::FreeCartridge();
  EXPECT_EQ(ReadBytes(folder / "Game.sav")[BootCount], 2);
  // No temporary file is left over from either attempt.
  EXPECT_EQ(FileNames(folder.Path()), (std::vector<std::string>{"Game.nes", "Game.sav"}));
}

}  // namespace
