// The frame step: bands, presenting one frame in three, flags and NMIs.
#include <string>
#include <vector>

#include "fixtures/test_front_end.h"
#include "nes/areas.h"
#include "nes/hooks.h"
#include "nes_ppu/ppu_inline.h"
#include "nes_ppu/state.h"
#include "render_support.h"
#include "nes/machine.h"
#include "nes_ppu/sequencer.h"
#include "platform/headless/headless_backend.h"
#include "platform/window.h"
#include "Vc6502/cpu.h"

namespace {

constexpr uint8_t Entry(int e) { return static_cast<uint8_t>(0x80 + e); }

class Sequencer : public render_test::Picture {
 protected:
  void SetUp() override {
    Picture::SetUp();
    window_ = platform::CreateWindow("Farsk Window Class", "Farsk", 0, 0, 260, 282, nullptr, 0, nullptr);
    frontEnd_.Window() = window_;
    nes_ppu::Scanline = 0;
    nes_ppu::BandStart = 0;  // as at program start
    nes_ppu::FrameSkip = 2;
    nes_ppu::FrameSkipCounter = 0;
    nes::Running = 1;
    // Rows 0-14 colour 1, rows 15-29 colour 2.
    SolidTile(0, 1, 1);
    SolidTile(0, 2, 2);
    for (int row = 0; row < 30; ++row) {
      for (int column = 0; column < 32; ++column) SetName(0x2000, row, column, row < 15 ? 1 : 2);
    }
    nes_ppu::PpuRegisters[1] = 0x08;
  }
  void TearDown() override {
    platform::DestroyWindow(window_);
    Picture::TearDown();
  }
  // Steps until the step for `line` has run; returns that step's result.
  static uint8_t StepTo(int line) {
    uint8_t result;
    do {
      result = nes_ppu::ScanlineStep();
    } while (nes_ppu::Scanline != line);
    return result;
  }
  platform::Window* window_ = nullptr;
  fixture::TestFrontEnd frontEnd_;
};

TEST_F(Sequencer, OneFrameInThreeIsDrawnAndPresentedOnLine238) {
  platform::HeadlessBackend& backend = platform::Headless();
  const uint64_t before = backend.Presents;
  StepTo(237);
  EXPECT_EQ(backend.Presents, before);
  EXPECT_TRUE(LineIs(0, 0, 256, render_test::Untouched)) << "nothing drawn before line 238";
  StepTo(238);
  EXPECT_EQ(backend.Presents, before + 1);
  EXPECT_TRUE(LineIs(0, 0, 256, Entry(1)));
  EXPECT_TRUE(LineIs(238, 0, 256, Entry(2)));
  for (int frame = 0; frame < 6; ++frame) StepTo(238);
  EXPECT_EQ(backend.Presents, before + 3) << "frames 1, 4 and 7 of seven";
}

// Play mode draws every frame (ResetMachine's frame skip is 0 there).
TEST_F(Sequencer, WithNoFrameSkippedEachFrameIsPresentedAndSplitAtItsScrollWrites) {
  platform::HeadlessBackend& backend = platform::Headless();
  nes_ppu::FrameSkip = 0;
  const uint64_t before = backend.Presents;
  for (int frame = 1; frame <= 7; ++frame) {
    StepTo(100);
    // Each frame scrolls by another line from line 101 on.
    nes_ppu::WriteScroll(0);
    nes_ppu::WriteScroll(static_cast<uint8_t>(frame));
    for (int y = 0; y < 240; ++y) std::memset(nes_ppu::LineTable[y], render_test::Untouched, 320);
    StepTo(238);
    EXPECT_EQ(backend.Presents, before + frame);
    EXPECT_TRUE(LineIs(0, 0, 256, Entry(1))) << "frame " << frame << " drawn";
    EXPECT_TRUE(LineIs(119 - frame, 0, 256, Entry(1))) << "frame " << frame << ", its own split";
    EXPECT_TRUE(LineIs(120 - frame, 0, 256, Entry(2))) << "frame " << frame << ", its own split";
    nes_ppu::WriteScroll(0);
    nes_ppu::WriteScroll(0);
  }
}

// A $2005 write while line 100 runs: bands 0-100 and 101-238.
TEST_F(Sequencer, ScrollWriteSplitsTheBandAtTheNextLine) {
  StepTo(100);
  nes_ppu::WriteScroll(0);
  nes_ppu::WriteScroll(120);
  StepTo(238);
  EXPECT_TRUE(LineIs(100, 0, 256, Entry(1)));
  EXPECT_TRUE(LineIs(101, 0, 256, Entry(2))) << "picture row 221";
  EXPECT_TRUE(LineIs(119, 0, 256, Entry(2)));
  EXPECT_TRUE(LineIs(120, 0, 256, Entry(0))) << "the (blank) table below";
  EXPECT_EQ(nes_ppu::ScrollY, 120);
  EXPECT_EQ(nes_ppu::ScrollChanged, 0);
}

TEST_F(Sequencer, SkippedFramesTakeTheScrollWithoutDrawing) {
  StepTo(238);  // drawn
  nes_ppu::WriteScroll(0);
  nes_ppu::WriteScroll(120);
  for (int y = 0; y < 240; ++y) std::memset(nes_ppu::LineTable[y], render_test::Untouched, 320);
  StepTo(10);
  EXPECT_EQ(nes_ppu::ScrollY, 120);
  StepTo(238);
  EXPECT_TRUE(LineIs(0, 0, 320, render_test::Untouched));
}

TEST_F(Sequencer, SpriteZeroLine) {
  nes_ppu::PpuRegisters[1] = 0x18;
  nes_ppu::PpuRegisters[0] = 0x40;
  nes::SpriteMemory[0] = 100;
  StepTo(243);
  EXPECT_EQ(StepTo(0), Vc6502::IntNone);
  EXPECT_EQ(StepTo(107), Vc6502::IntNone);
  EXPECT_EQ(nes_ppu::PpuRegisters[2] & 0x40, 0);
  EXPECT_EQ(StepTo(108), Vc6502::IntNmi);
  EXPECT_EQ(nes_ppu::PpuRegisters[2] & 0x40, 0x40);
  EXPECT_EQ(StepTo(109), Vc6502::IntNone);
  EXPECT_EQ(nes_ppu::PpuRegisters[2] & 0x40, 0x40) << "held until line 240";
  StepTo(240);
  EXPECT_EQ(nes_ppu::PpuRegisters[2] & 0x40, 0);

  // Without control bit 6 the flag rises and no NMI comes.
  nes_ppu::PpuRegisters[0] = 0;
  EXPECT_EQ(StepTo(108), Vc6502::IntNone);
  EXPECT_EQ(nes_ppu::PpuRegisters[2] & 0x40, 0x40);
  // Sprites hidden for a whole frame (from line 243 on), or Y = 231 (line
  // 239): no hit, and no NMI.
  nes_ppu::PpuRegisters[0] = 0x40;
  nes_ppu::PpuRegisters[1] = 0x08;
  StepTo(243);
  ASSERT_EQ(nes_ppu::PpuRegisters[2] & 0x40, 0);
  EXPECT_EQ(StepTo(108), Vc6502::IntNone);
  EXPECT_EQ(nes_ppu::PpuRegisters[2] & 0x40, 0);
  StepTo(238);
  EXPECT_EQ(nes_ppu::PpuRegisters[2] & 0x40, 0);
  nes_ppu::PpuRegisters[1] = 0x18;
  nes::SpriteMemory[0] = 231;
  StepTo(243);
  StepTo(239);
  EXPECT_EQ(nes_ppu::PpuRegisters[2] & 0x40, 0);
}

TEST_F(Sequencer, VerticalBlank) {
  nes_ppu::PpuRegisters[0] = 0x80;
  EXPECT_EQ(StepTo(239), Vc6502::IntNone);
  EXPECT_EQ(nes_ppu::PpuRegisters[2] & 0x80, 0);
  const uint64_t frames = nes_ppu::FrameNumber;
  EXPECT_EQ(StepTo(240), Vc6502::IntNmi);
  EXPECT_EQ(nes_ppu::FrameNumber, frames + 1);
  EXPECT_EQ(nes_ppu::PpuRegisters[2] & 0x80, 0x80);
  // The flag stays through line 0 and the visible lines until $2002 is read.
  StepTo(100);
  EXPECT_EQ(nes_ppu::ReadStatus() & 0x80, 0x80);
  EXPECT_EQ(nes_ppu::ReadStatus() & 0x80, 0);
  // Stopping wins over a due NMI.
  nes::Running = 0;
  EXPECT_EQ(StepTo(240), Vc6502::IntStop);
  nes::Running = 1;
  // NMI enabled after line 240 has passed: none in that frame.
  nes_ppu::PpuRegisters[0] = 0;
  StepTo(241);
  nes_ppu::PpuRegisters[0] = 0x80;
  std::vector<uint8_t> results;
  for (int i = 0; i < 3; ++i) results.push_back(nes_ppu::ScanlineStep());
  EXPECT_EQ(results, (std::vector<uint8_t>{0, 0, 0}));
}

// The frame step calls the program around it through the emulation's hooks,
// in the order of a frame: on line 240 every waiting message goes to the
// Dispatch hook, then the frame is counted once, and only then does a
// command that stopped the emulation during the pump end the run loop.
std::vector<std::string>& HookCalls() {
  static std::vector<std::string> calls;
  return calls;
}

intptr_t RecordingDispatch(const platform::Msg& msg) {
  HookCalls().push_back("dispatch " + std::to_string(msg.Message));
  return platform::DispatchMessage(msg);
}

intptr_t PausingProc(platform::Window*, uint32_t message, uintptr_t, intptr_t) {
  if (message == 0x8002) nes::Running = 0;  // a command that pauses
  return 0;
}

class FrameHooks : public Sequencer {
 protected:
  void SetUp() override {
    Sequencer::SetUp();
    platform::ClearMessages();
    HookCalls().clear();
    nes::FrontEnd.Dispatch = RecordingDispatch;
    nes::FrontEnd.CountFrame = [] { HookCalls().push_back("count"); };
    target_ = platform::CreateWindow("Test Window Class", "test", 0, 0, 10, 10, nullptr, 0, PausingProc);
  }
  void TearDown() override {
    platform::DestroyWindow(target_);
    Sequencer::TearDown();
  }
  platform::Window* target_ = nullptr;
};

TEST_F(FrameHooks, LineTwoHundredFortyDispatchesThenCountsOnce) {
  StepTo(239);
  platform::PostMessage(target_, 0x8001);
  platform::PostMessage(target_, 0x8003);
  EXPECT_TRUE(HookCalls().empty()) << "nothing before line 240";
  EXPECT_EQ(nes_ppu::ScanlineStep(), Vc6502::IntNone);
  EXPECT_EQ(HookCalls(), (std::vector<std::string>{"dispatch 32769", "dispatch 32771", "count"}));
  StepTo(240);
  EXPECT_EQ(HookCalls().size(), 4u) << "one count per frame, and no message to dispatch";
  EXPECT_EQ(HookCalls().back(), "count");
}

TEST_F(FrameHooks, AStopDuringThePumpEndsTheLoopAfterTheCount) {
  StepTo(239);
  platform::PostMessage(target_, 0x8002);
  EXPECT_EQ(nes_ppu::ScanlineStep(), Vc6502::IntStop);
  EXPECT_EQ(HookCalls(), (std::vector<std::string>{"dispatch 32770", "count"}));
}

}  // namespace
