// The front end connects the emulation at start-up: the hooks through which
// the emulation reaches a window, the message dispatch, the frame-rate
// counter and the debug lines become the front end's own.
#include <gtest/gtest.h>

#include "main/debugwindow.h"
#include "main/front.h"
#include "main/windows.h"
#include "nes/hooks.h"
#include "nes_mmc/boards.h"
#include "nes_ppu/sequencer.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/headless/headless_backend.h"
#include "platform/window.h"

namespace {

uint32_t FixedClock() { return 0; }

intptr_t FailingProc(platform::Window*, uint32_t message, uintptr_t, intptr_t) {
  if (message == 0x8001) throw platform::IoError("/games/Zelda.st", "Permission denied");
  return 0;
}

class ConnectEmulation : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetBackend(nullptr);
    nes::FrontEnd = nes::DefaultFrontEnd();
    if (!front::DebugWindow) front::CreateDebugWindow(350, 90, 260, 202);
    main_ = platform::CreateWindow("Farsk Window Class", "Farsk", 90, 90, 260, 282, nullptr, 0, nullptr);
    front::MainWindow = main_;
    platform::SetClockSource(FixedClock);
    front::FrameCount = front::LastFpsTime = front::FpsValue = 0;
  }
  void TearDown() override {
    nes::FrontEnd = saved_;
    platform::SetModalDispatcher(nullptr);
    platform::SetClockSource(nullptr);
    front::MainWindow = previousMain_;
    platform::DestroyWindow(main_);
  }

  nes::FrontEndHooks saved_ = nes::FrontEnd;
  platform::Window* previousMain_ = front::MainWindow;
  platform::Window* main_ = nullptr;
};

TEST_F(ConnectEmulation, TheHooksBecomeTheFrontEndsOwn) {
  // Before: the emulation's defaults reach nothing of the front end.
  EXPECT_EQ(nes::FrontEnd.OutputWindow(), nullptr);
  nes_mmc::Mapper5Write(0x8000, 0);
  EXPECT_EQ(front::DebugLineText(3), "MMC debug    :");

  front::ConnectEmulation();
  EXPECT_EQ(nes::FrontEnd.OutputWindow(), main_);
  nes_mmc::Mapper5Write(0x8000, 0);
  EXPECT_EQ(front::DebugLineText(3), "MMC debug    : mmc5 init");
  nes::FrontEnd.CountFrame();
  nes::FrontEnd.CountFrame();
  EXPECT_EQ(front::FrameCount, 2u);
  EXPECT_EQ(front::DebugLineText(6), "Fps          : 0");
}

// A failed file operation in a handler that the frame's message pump runs
// reaches the user as a box owned by the main window, and the pump goes on.
TEST_F(ConnectEmulation, TheFramesMessagePumpReportsFailedFileOperations) {
  front::ConnectEmulation();
  platform::Window* target = platform::CreateWindow("Test Window Class", "test", 0, 0, 10, 10, nullptr, 0, FailingProc);
  const size_t boxes = platform::Headless().Boxes.size();
  platform::PostMessage(target, 0x8001);
  platform::PostMessage(target, 0x8002);
  EXPECT_NO_THROW(nes_ppu::PumpMessages());
  EXPECT_EQ(platform::PendingMessages(), 0u);
  ASSERT_EQ(platform::Headless().Boxes.size(), boxes + 1);
  EXPECT_EQ(platform::Headless().Boxes.back().Text, "/games/Zelda.st: Permission denied");
  EXPECT_EQ(platform::Headless().Boxes.back().Caption, "Error");
  EXPECT_EQ(platform::Headless().Boxes.back().Owner, main_);
  platform::DestroyWindow(target);
}

}  // namespace
