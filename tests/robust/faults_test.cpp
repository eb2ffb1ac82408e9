// What the user sees when the disk lets the program down: a read-only
// cartridge folder, a full disk, a cartridge file deleted while it runs, a
// settings file that cannot be written, no MIDI device. Each failure is an
// "Error" box naming the file, the game runs on where it was running, and
// nothing saved before is lost.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fault_folders.h"
#include "fixtures/midi_sink.h"
#include "frame_stopper.h"
#include "input/joypad.h"
#include "input/state.h"
#include "main/front.h"
#include "main/settings.h"
#include "main/windows.h"
#include "nes/areas.h"
#include "nes/cartridge.h"
#include "nes/machine.h"
#include "nes/rom.h"
#include "nes/savestate.h"
#include "nes_ppu/sequencer.h"
#include "nes_ppu/state.h"
#include "platform/files.h"
#include "platform/midi.h"
#include "platform/profile.h"
#include "platform/window.h"
#include "temp_folder.h"

namespace {

using farsk_test::FaultFolder;
using farsk_test::FileNames;
using farsk_test::FrameStopper;
using farsk_test::ReadBytes;
using farsk_test::ReadText;
using farsk_test::TempFolder;
using farsk_test::WriteBytes;
using farsk_test::WriteText;
using nes::AreaSize;

// The fixture counts its boots at $6010 (cartridge RAM, kept in its battery
// file) and copies the count to $0010.
constexpr size_t BootCount = 0x10;

std::vector<uint8_t> Fixture() { return ReadBytes(std::string(FARSK_CART_DIR) + "/battery.nes"); }

// A battery file from an earlier session, with `boots` boots counted.
std::vector<uint8_t> OldBattery(uint8_t boots) {
  std::vector<uint8_t> ram(AreaSize);
  for (size_t i = 0; i < AreaSize; ++i) ram[i] = static_cast<uint8_t>(i * 3 + 7);
  ram[BootCount] = boots;
  return ram;
}
std::vector<uint8_t> OldState() {
  std::vector<uint8_t> state(3 * AreaSize);
  for (size_t i = 0; i < state.size(); ++i) state[i] = static_cast<uint8_t>(i * 5 + 1);
  return state;
}

// Runs a command from a window message, the way the menu and the keys reach
// the program: through the guarded dispatch of the message pump.
class Commands {
 public:
  Commands() : window_(farsk_test::MakeTestWindow()) {
    farsk_test::TestWindowAction() = [this] {
      auto command = std::move(next_);
      next_ = nullptr;
      if (command) command();
    };
  }
  // Posts the command; it runs at the next pump (inside the run loop's frame
  // or from PumpNow when no cartridge runs).
  void Post(std::function<void()> command) {
    next_ = std::move(command);
    platform::PostMessage(window_, 0x8001);
  }
  void PumpNow() { nes_ppu::PumpMessages(); }

 private:
  platform::Window* window_;
  std::function<void()> next_;
};

class Faults : public ::testing::Test {
 protected:
  void TearDown() override {
    nes::Running = 0;
    try {
      nes::FreeCartridge();
    } catch (const platform::IoError&) {
    }
  }
  // Opens the cartridge and runs it `frames` frames; `command` is posted at
  // frame `at` and so runs inside that frame's message pump.
  uint64_t RunWith(const std::string& rom, uint64_t frames, uint64_t at, std::function<void()> command) {
    uint64_t start = nes_ppu::FrameNumber;
    emulator.Open(rom, frames, at, [this, command] { commands.Post(command); });
    return nes_ppu::FrameNumber - start;
  }
  void ExpectOneErrorBoxNaming(size_t from, const std::string& file) {
    ASSERT_EQ(emulator.Boxes.size(), from + 1) << "one box for the failure";
    EXPECT_EQ(emulator.Boxes[from].Caption, "Error");
    EXPECT_EQ(emulator.Boxes[from].Owner, front::MainWindow);
    EXPECT_NE(emulator.Boxes[from].Text.find(file), std::string::npos) << emulator.Boxes[from].Text;
  }

  FrameStopper emulator;
  Commands commands;
};

// A read-only folder: the battery file is read, but neither the state file
// nor the battery file can be written. Each attempt shows an "Error" box;
// the game runs on after the failed save, the old files stay as they were,
// and the cartridge RAM is still there to be saved once the folder can be
// written again.
TEST_F(Faults, AReadOnlyCartridgeFolderRefusesSavesButKeepsTheGameAndTheOldFiles) {
  FaultFolder folder(1024);
  std::string rom = folder / "Game.nes";
  WriteBytes(rom, Fixture());
  WriteBytes(folder / "Game.sav", OldBattery(5));
  WriteBytes(folder / "Game.st", OldState());
  if (!folder.MakeReadOnly()) GTEST_SKIP() << "no read-only folder can be made: " << folder.WhyNot();

  bool saveReturned = false;
  uint64_t ran = RunWith(rom, 8, 2, [&] {
    nes::SaveState();
    saveReturned = true;
  });
  EXPECT_EQ(ran, 8u) << "the game did not run on after the failed save";
  EXPECT_FALSE(saveReturned);
  ExpectOneErrorBoxNaming(0, folder / "Game.st");
  EXPECT_EQ(nes::SaveRam[BootCount], 6) << "the old battery file was not read";

  // Loading the old state still works from a read-only folder.
  commands.Post([] { nes::LoadState(); });
  commands.PumpNow();
  EXPECT_EQ(0, std::memcmp(nes::WorkRam, OldState().data(), AreaSize));

  // Closing the cartridge cannot write its battery file.
  commands.Post([] { nes::CloseCartridge(); });
  commands.PumpNow();
  ExpectOneErrorBoxNaming(1, folder / "Game.sav");
  EXPECT_EQ(ReadBytes(folder / "Game.sav"), OldBattery(5));
  EXPECT_EQ(ReadBytes(folder / "Game.st"), OldState());
  EXPECT_EQ(FileNames(folder.Path()), (std::vector<std::string>{"Game.nes", "Game.sav", "Game.st"}));
  ASSERT_TRUE(nes::CartridgeLoaded()) << "the failed close threw away the cartridge RAM";
  EXPECT_EQ(nes::SaveRam[BootCount], 6);

  ASSERT_TRUE(folder.MakeWritable());
  nes::FreeCartridge();
  EXPECT_EQ(ReadBytes(folder / "Game.sav")[BootCount], 6);
}

// A full disk: the new files cannot be written whole. The failure is shown,
// no half-written file is left, the old battery file is intact, and once
// there is room again the RAM of this session is saved.
TEST_F(Faults, AFullDiskLosesNoOldSaveAndLeavesNoPartialFile) {
  FaultFolder folder(128);
  if (!folder.Mounted()) GTEST_SKIP() << folder.WhyNotMounted();
  std::string rom = folder / "Game.nes";
  WriteBytes(rom, Fixture());
  WriteBytes(folder / "Game.sav", OldBattery(5));
  ASSERT_TRUE(folder.Fill("filler")) << "the small file system did not fill up";

  uint64_t ran = RunWith(rom, 8, 2, [] { nes::SaveState(); });
  EXPECT_EQ(ran, 8u);
  ExpectOneErrorBoxNaming(0, folder / "Game.st");
  EXPECT_NE(emulator.Boxes[0].Text.find(std::strerror(ENOSPC)), std::string::npos) << emulator.Boxes[0].Text;

  commands.Post([] { nes::CloseCartridge(); });
  commands.PumpNow();
  ExpectOneErrorBoxNaming(1, folder / "Game.sav");
  EXPECT_EQ(ReadBytes(folder / "Game.sav"), OldBattery(5));
  EXPECT_EQ(FileNames(folder.Path()), (std::vector<std::string>{"Game.nes", "Game.sav", "filler"}));

  std::filesystem::remove(folder / "filler");
  nes::FreeCartridge();
  EXPECT_EQ(ReadBytes(folder / "Game.sav")[BootCount], 6);
}

// The cartridge file is removed while its game runs: the program holds the
// whole image, so the game runs on, its state can be saved, and its battery
// file is still written beside where the cartridge was. Opening the file
// again fails with a box after the battery file has been written.
TEST_F(Faults, ACartridgeDeletedWhileItRunsGoesOnAndItsBatteryIsStillWritten) {
  TempFolder folder;
  std::string rom = folder / "Game.nes";
  WriteBytes(rom, Fixture());
  uint64_t ran = RunWith(rom, 8, 2, [&] { std::filesystem::remove(rom); });
  EXPECT_EQ(ran, 8u);
  EXPECT_TRUE(nes::CartridgeReady());
  EXPECT_TRUE(emulator.Boxes.empty());

  nes::SaveState();
  EXPECT_EQ(ReadBytes(folder / "Game.st").size(), 3 * AreaSize);

  commands.Post([&] { nes::OpenCartridge(rom); });
  commands.PumpNow();
  ExpectOneErrorBoxNaming(0, rom);
  EXPECT_FALSE(nes::CartridgeLoaded());
  std::vector<uint8_t> battery = ReadBytes(folder / "Game.sav");
  ASSERT_EQ(battery.size(), AreaSize);
  EXPECT_EQ(battery[BootCount], 1);
}

// The settings file cannot be written at exit: the write raises an error
// naming the file, which the guarded dispatch shows as an "Error" box, and
// the settings file of the last session stays as it was.
TEST_F(Faults, SettingsThatCannotBeWrittenAreReportedAndTheOldFileKept) {
  FaultFolder config(256);
  ::setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
  const std::string old = "; mine\n[Farsk]\nLeft=120\nPad1 A=65\n[Debug]\nTop=7\n";
  WriteText(config / "Farsk.ini", old);
  if (!config.MakeReadOnly()) GTEST_SKIP() << "no read-only folder can be made: " << config.WhyNot();

  front::LoadSettings();
  front::LoadKeyBindings();
  EXPECT_EQ(front::MainLeft, 120);
  EXPECT_EQ(input::PadKeys[0][input::ButtonA], 65);
  front::MainLeft = 300;
  commands.Post([] { front::SaveSettings(); });
  commands.PumpNow();
  ExpectOneErrorBoxNaming(0, config / "Farsk.ini");
  EXPECT_EQ(ReadText(config / "Farsk.ini"), old);
  EXPECT_EQ(FileNames(config.Path()), std::vector<std::string>{"Farsk.ini"});
}

// The configuration folder cannot even be made (a file stands where it
// should be): the same error, and nothing else is touched.
TEST_F(Faults, ASettingsFolderThatCannotBeMadeIsReported) {
  TempFolder home;
  WriteText(home / "config", "not a folder");
  ::setenv("XDG_CONFIG_HOME", (home / "config/farsk").c_str(), 1);
  front::LoadSettings();
  EXPECT_EQ(front::MainLeft, 90);
  EXPECT_THROW(front::SaveSettings(), platform::IoError);
  EXPECT_EQ(ReadText(home / "config"), "not a folder");
}

// Without a MIDI device, or with one that cannot be opened, the game runs
// silently and nothing is shown.
TEST_F(Faults, NoMidiDeviceLetsTheGameRunSilently) {
  platform::MidiRecorder failing;
  failing.FailOpen = true;
  for (platform::MidiSink* sink : {static_cast<platform::MidiSink*>(nullptr), static_cast<platform::MidiSink*>(&failing)}) {
    SCOPED_TRACE(sink ? "a device that cannot be opened" : "no device");
    fixture::ScopedMidiSink installed(sink);
    std::string rom = std::string(FARSK_SHARED_ROMS) + "/demos/smwstomp.nes";
    // Our own cartridge with a note, which has no battery file to leave.
    if (!std::filesystem::exists(rom)) rom = std::string(FARSK_CART_DIR) + "/square_a440.nes";
    uint64_t start = nes_ppu::FrameNumber;
    emulator.Open(rom, 120);
    EXPECT_EQ(nes_ppu::FrameNumber - start, 120u);
    EXPECT_TRUE(emulator.Boxes.empty());
    EXPECT_TRUE(failing.Messages.empty());
    nes::CloseCartridge();
  }
}

}  // namespace
