// Play mode writes a battery-backed game's RAM to its battery file once the
// RAM has changed and then stayed as it is for two seconds, so that a crash
// or a kill loses at most the last moments. The monotonic clock is the
// test's.
#include "main/battery_watch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frame_stopper.h"
#include "main/front.h"
#include "nes/areas.h"
#include "nes/cartridge.h"
#include "nes/hooks.h"
#include "nes/machine.h"
#include "nes/rom.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using farsk_test::ReadBytes;
using farsk_test::TempFolder;

constexpr uint64_t Second = 1'000'000'000;
constexpr size_t BootCount = 0x10;  // battery.nes counts its boots here

// The byte of the file at `at`, or -1 when the file is missing or shorter.
int ByteAt(const std::string& path, size_t at) {
  const std::vector<uint8_t> bytes = ReadBytes(path);
  return at < bytes.size() ? bytes[at] : -1;
}

uint64_t Now = 0;
uint64_t TestClock() { return Now; }

std::vector<std::string>& Reports() {
  static std::vector<std::string> reports;
  return reports;
}

class BatteryWatch : public ::testing::Test {
 protected:
  void SetUp() override {
    Now = 0;
    platform::SetMonotonicSource(TestClock);
    Reports().clear();
    nes::FrontEnd.ReportFile = [](const std::string& file, const std::string& reason) {
      Reports().push_back(file + ": " + reason);
    };
    fs::copy_file(std::string(FARSK_CART_DIR) + "/battery.nes", folder / "Game.nes");
  }
  void TearDown() override {
    platform::SetMonotonicSource(nullptr);
    front::PlayMode = false;
    nes::Running = 0;
    try {
      nes::FreeCartridge();
    } catch (const platform::IoError&) {
      nes::MayWriteBattery = false;
      nes::FreeCartridge();
    }
  }
  // Moves the clock on and looks, as a frame does.
  void At(double seconds) {
    Now = static_cast<uint64_t>(seconds * Second);
    front::WatchBattery();
  }
  std::string Sav() const { return folder / "Game.sav"; }
  TempFolder folder;
  farsk_test::FrameStopper emulator;
};

TEST_F(BatteryWatch, RamThatChangedIsWrittenOnceItHasBeenQuietForTwoSeconds) {
  emulator.Open(folder / "Game.nes");  // its start counted a boot: the RAM differs from the (missing) file
  At(0);
  At(1.9);
  EXPECT_FALSE(platform::EntryExists(Sav()));
  EXPECT_EQ(front::BatteryDue(), 2 * Second);
  At(2.1);
  ASSERT_TRUE(platform::EntryExists(Sav()));
  EXPECT_EQ(ByteAt(Sav(), BootCount), 1);
  EXPECT_EQ(front::BatteryDue(), 0u) << "nothing is due once the file holds the RAM";

  // A game that keeps writing its RAM is written only once it stops.
  for (int change = 0; change < 20; ++change) {
    nes::SaveRam[0x100] = static_cast<uint8_t>(change + 1);
    At(3 + 0.5 * change);
  }
  At(14.4);
  EXPECT_EQ(ByteAt(Sav(), 0x100), 0) << "written while the game was still changing it";
  At(14.6);
  EXPECT_EQ(ByteAt(Sav(), 0x100), 20);

  // RAM that changes and changes back holds what the file holds: no write.
  const auto written = fs::last_write_time(Sav());
  nes::SaveRam[0x200] = 9;
  At(15);
  nes::SaveRam[0x200] = 0;
  At(16);
  At(19);
  EXPECT_EQ(fs::last_write_time(Sav()), written);
  EXPECT_TRUE(Reports().empty());
}

// Between looks (ten a second) a frame does not compare the RAM.
TEST_F(BatteryWatch, AFrameLooksAtTheRamAtMostTenTimesASecond) {
  emulator.Open(folder / "Game.nes");
  At(0);
  At(2.5);
  ASSERT_TRUE(platform::EntryExists(Sav()));
  nes::SaveRam[0x100] = 1;
  At(2.55);  // not looked at: the change is seen at the next look
  At(2.6);
  At(4.58);
  EXPECT_EQ(ByteAt(Sav(), 0x100), 0);
  At(4.7);
  EXPECT_EQ(ByteAt(Sav(), 0x100), 1);
}

// A file that cannot be written is told of once; the watch then leaves it
// to the end of the game, which tries again.
TEST_F(BatteryWatch, AFailedWriteIsToldOfOnce) {
  emulator.Open(folder / "Game.nes");
  At(0);
  fs::create_symlink(folder / "elsewhere.sav", Sav());
  At(2.5);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0], Sav() + ": " + platform::LinkToNothing);
  nes::SaveRam[0x100] = 1;
  At(3);
  At(6);
  EXPECT_EQ(Reports().size(), 1u);
  EXPECT_FALSE(fs::exists(folder / "elsewhere.sav"));
}

// A cartridge whose battery file exists and holds what its RAM holds is
// not written; the next cartridge's start is watched afresh.
TEST_F(BatteryWatch, EachStartIsWatchedFromWhatItsFileHolds) {
  std::vector<uint8_t> kept(nes::AreaSize, 0);
  kept[BootCount] = 4;
  farsk_test::WriteBytes(Sav(), kept);
  emulator.Open(folder / "Game.nes");
  ASSERT_EQ(nes::SaveRam[BootCount], 5);
  At(0);
  At(2.5);
  EXPECT_EQ(ByteAt(Sav(), BootCount), 5);

  fs::copy_file(folder / "Game.nes", folder / "Next.nes");
  nes::CloseCartridge();
  const auto closed = fs::last_write_time(Sav());
  emulator.Open(folder / "Next.nes");
  At(3);
  At(5.5);
  EXPECT_EQ(ByteAt(folder / "Next.sav", BootCount), 1);
  EXPECT_EQ(fs::last_write_time(Sav()), closed);
}

// In play mode the frames look, and the idle loop of a paused game looks
// and waits until the write is due; the plain program never writes early.
TEST_F(BatteryWatch, PlayModeFramesAndAPausedGameWriteIt) {
  for (bool play : {false, true}) {
    SCOPED_TRACE(play ? "play mode" : "plain program");
    fs::remove(Sav());
    front::PlayMode = play;
    front::ConnectEmulation();
    nes::FrontEnd.ReportFile = [](const std::string& file, const std::string& reason) {
      Reports().push_back(file + ": " + reason);
    };
    // The clock runs a tenth of a second per frame.
    platform::SetMonotonicSource([] { return Now += Second / 10; });
    emulator.Open(folder / "Game.nes", 40);
    EXPECT_EQ(platform::EntryExists(Sav()), play);

    nes::SaveRam[0x100] = 7;  // changed while paused
    front::MainLoopStep(false);
    Now += 3 * Second;
    front::MainLoopStep(false);
    if (play) {
      EXPECT_EQ(ByteAt(Sav(), 0x100), 7);
    } else {
      EXPECT_FALSE(platform::EntryExists(Sav()));
    }
    platform::SetMonotonicSource(TestClock);
    nes::Running = 0;
    nes::MayWriteBattery = false;
    nes::FreeCartridge();
  }
}

}  // namespace
