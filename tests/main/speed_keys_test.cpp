// The speed keys in the main window while a cartridge runs: steps of two
// cycles per scanline between 10 and 250, and at a bound nothing changes.
#include <gtest/gtest.h>

#include <string>

#include "frame_stopper.h"
#include "main/front.h"
#include "main/windows.h"
#include "platform/window.h"
#include "Vc6502/cpu.h"
#include "nes/machine.h"
#include "Vc6502/state.h"

namespace {

// One row of the table: the speed and pause state before the keys come, the key and how often it
// is pressed, and then what speed, title and running flag must be afterwards.
struct SpeedCase {
  const char* Name;
  int Start;
  int Key;
  int Presses;
  bool Paused;  // the emulation stands paused when the keys come
  int Speed;    // afterwards
  const char* Title;
  uint8_t Running;
};

TEST(SpeedKeys, StepByTwoBetweenTenAndTwoHundredFifty) {
  using platform::vk::OemMinus;
  using platform::vk::OemPlus;
  // The long rows go well past the bounds: 60 steps down from 100 would end at -20, and 90 steps
  // up at 280. A title of "Farsk" means the key changed nothing.
  const SpeedCase cases[] = {
      {"one step up", 100, OemPlus, 1, false, 102, "Speed: 102", 1},
      {"one step down", 100, OemMinus, 1, false, 98, "Speed: 98", 1},
      {"down past the lower limit", 100, OemMinus, 60, false, 10, "Speed: 10", 1},
      {"up past the upper limit", 100, OemPlus, 90, false, 250, "Speed: 250", 1},
      {"down to the limit", 12, OemMinus, 3, false, 10, "Speed: 10", 1},
      {"at the lower limit", 10, OemMinus, 1, false, 10, "Farsk", 1},
      {"at the upper limit", 250, OemPlus, 1, false, 250, "Farsk", 1},
      {"while paused: resumes", 12, OemMinus, 1, true, 10, "Speed: 10", 1},
      {"while paused at the limit: stays paused", 10, OemMinus, 1, true, 10, "Farsk", 0},
  };
  for (const SpeedCase& c : cases) {
    SCOPED_TRACE(c.Name);
    farsk_test::FrameStopper emulator;
    // Neither 0 nor 1, so a callback that never ran fails the check.
    uint8_t running = 0xFF;
    emulator.Open(std::string(FARSK_CART_DIR) + "/no_battery.nes", 3, 1, [&] {
      Vc6502::Cpu.CyclesPerLine = c.Start;
      // A known title set just before the keys shows whether a press replaced it.
      platform::SetWindowText(front::MainWindow, "Farsk");
      if (c.Paused) front::Stop();
      for (int i = 0; i < c.Presses; ++i) front::MainWindowProc(front::MainWindow, platform::MsgKeyDown, c.Key, 1);
      // Read inside the callback, while the run is still going; by the time Open returns the run
      // has ended.
      running = nes::Running;
    });
    EXPECT_EQ(Vc6502::Cpu.CyclesPerLine, c.Speed);
    EXPECT_EQ(platform::GetWindowText(front::MainWindow), c.Title);
    EXPECT_EQ(running, c.Running);
    EXPECT_EQ(Vc6502::RunDepth, 0);
    nes::CloseCartridge();
  }
}

}  // namespace
