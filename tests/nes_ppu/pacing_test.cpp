// Play mode's pacing in the frame's message pump, on a clock the test
// moves: frames end on the console's schedule of 1,789,773 Hz / 29,780.5
// cycles, messages are handled while the pump waits, a late frame moves
// the schedule on instead of hurrying, and a pause ends the wait.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "frame_stopper.h"
#include "nes/cartridge.h"
#include "nes/machine.h"
#include "nes/rom.h"
#include "nes_ppu/sequencer.h"
#include "nes_ppu/state.h"
#include "platform/clock.h"
#include "platform/window.h"

namespace {

uint64_t FakeNow = 0;
uint64_t ReadFakeNow() { return FakeNow; }

constexpr double SecondsPerFrame = 29780.5 / 1789773.0;
constexpr uint64_t Ms = 1000000;

// Waits with a deadline as a toolkit would; by default the wait lasts until
// the deadline. OnWait may do otherwise (post messages, wake early).
class PacedBackend : public farsk_test::FrameStopper {
 public:
  struct Wait {
    uint64_t Frame;     // FrameNumber during the wait
    uint64_t Deadline;
    uint64_t Began;     // the clock when it began
  };
  std::vector<Wait> Waits;
  std::function<void(uint64_t deadline)> OnWait;
  // Time each frame's emulation takes before its pump (by frame number of
  // this run, from 1); 0 by default.
  std::function<uint64_t(uint64_t frame)> FrameCost;
  uint64_t FirstFrame = 0;
  uint64_t LastCharged = ~0ull;

  void ProcessEvents() override {
    uint64_t frame = nes_ppu::FrameNumber - FirstFrame;
    if (FrameCost && frame != LastCharged) {
      LastCharged = frame;
      FakeNow += FrameCost(frame);
    }
    FrameStopper::ProcessEvents();
  }
  void WaitEventsUntil(uint64_t deadline) override {
    Waits.push_back({nes_ppu::FrameNumber - FirstFrame, deadline, FakeNow});
    if (OnWait) {
      OnWait(deadline);
    } else if (FakeNow < deadline) {
      FakeNow = deadline;
    }
    ProcessEvents();
  }
};

class Pacing : public ::testing::Test {
 protected:
  PacedBackend Backend;
  void SetUp() override {
    FakeNow = 1000 * Ms;
    platform::SetMonotonicSource(ReadFakeNow);
    nes_ppu::RealTime = true;
    nes_ppu::PacedFrames = 0;
    nes_ppu::PaceStart = 0;
    Backend.FirstFrame = nes_ppu::FrameNumber;
  }
  void TearDown() override {
    nes_ppu::RealTime = false;
    nes_ppu::PacedFrames = 0;
    platform::SetMonotonicSource(nullptr);
    if (nes::CartridgeLoaded()) nes::FreeCartridge();
  }
  void Run(uint64_t frames) { Backend.Open(std::string(FARSK_CART_DIR) + "/no_battery.nes", frames); }
};

TEST_F(Pacing, FramesEndOnTheConsolesScheduleAndTheProcessWaitsForEach) {
  const uint64_t start = FakeNow;
  Run(603);
  // The first frame starts the schedule; every later one waits once, for
  // its own deadline, and ends on it (the last one is stopped in its pump).
  ASSERT_EQ(Backend.Waits.size(), 601u);
  for (size_t i = 0; i < Backend.Waits.size(); ++i) {
    const double expected = static_cast<double>(start) + (i + 1) * SecondsPerFrame * 1e9;
    ASSERT_NEAR(static_cast<double>(Backend.Waits[i].Deadline), expected, 1.0) << "frame " << i + 2;
    EXPECT_EQ(Backend.Waits[i].Frame, i + 2);
  }
  // 601 frames after the first: 10.0002 s, at 60.0988 frames per second.
  EXPECT_NEAR((FakeNow - start) / 1e9, 10.0002, 0.0001);
}

TEST_F(Pacing, MessagesArrivingDuringTheWaitAreHandledAndTheWaitGoesOn) {
  platform::Window* window = farsk_test::MakeTestWindow();
  int handled = 0;
  farsk_test::TestWindowAction() = [&] { ++handled; };
  // Each frame's wait is woken twice by an event before the deadline.
  Backend.OnWait = [&](uint64_t deadline) {
    uint64_t left = deadline - FakeNow;
    if (left > 2 * Ms) {
      FakeNow += left / 2;
      platform::PostMessage(window, 0x8001);
    } else {
      FakeNow = deadline;
    }
  };
  Run(5);
  farsk_test::TestWindowAction() = nullptr;
  platform::DestroyWindow(window);
  // Frames 2-4 each: woken at half the time left (twice, while more than
  // 2 ms were left), then slept to the deadline; every wait for one
  // frame's deadline.
  ASSERT_FALSE(Backend.Waits.empty());
  int woken = 0;
  for (size_t i = 1; i < Backend.Waits.size(); ++i) {
    if (Backend.Waits[i].Frame == Backend.Waits[i - 1].Frame) {
      EXPECT_EQ(Backend.Waits[i].Deadline, Backend.Waits[i - 1].Deadline);
      ++woken;
    }
  }
  EXPECT_EQ(handled, woken);
  EXPECT_GE(handled, 3 * 3);
}

TEST_F(Pacing, ALateFrameMovesTheFollowingDeadlinesOnWithoutCatchingUp) {
  const uint64_t period = static_cast<uint64_t>(SecondsPerFrame * 1e9);
  // Frame 5 takes 100 ms (six frames' time) before its pump.
  Backend.FrameCost = [](uint64_t frame) { return frame == 5 ? 100 * Ms : 0; };
  Run(11);
  // Frames 2-4 wait; frame 5 is late and does not wait; 6-10 wait, each a
  // whole frame after the one before: none runs at once to make up the time.
  std::vector<uint64_t> frames;
  for (const auto& w : Backend.Waits) frames.push_back(w.Frame);
  EXPECT_EQ(frames, (std::vector<uint64_t>{2, 3, 4, 6, 7, 8, 9, 10}));
  const PacedBackend::Wait& afterLate = Backend.Waits[3];
  EXPECT_NEAR(static_cast<double>(afterLate.Deadline - afterLate.Began), static_cast<double>(period), 1.0);
  for (size_t i = 4; i < Backend.Waits.size(); ++i) {
    EXPECT_NEAR(static_cast<double>(Backend.Waits[i].Deadline - Backend.Waits[i].Began), static_cast<double>(period),
                1.0);
  }
}

TEST_F(Pacing, APauseDuringTheWaitEndsItAndTheRunLoop) {
  platform::Window* window = farsk_test::MakeTestWindow();
  farsk_test::TestWindowAction() = [] { nes::Running = 0; };
  Backend.OnWait = [&](uint64_t deadline) {
    if (Backend.Waits.size() == 3) {
      FakeNow += (deadline - FakeNow) / 4;
      platform::PostMessage(window, 0x8001);
    } else {
      FakeNow = deadline;
    }
  };
  uint64_t before = nes_ppu::FrameNumber;
  Run(100);
  farsk_test::TestWindowAction() = nullptr;
  platform::DestroyWindow(window);
  EXPECT_EQ(Backend.Waits.size(), 3u) << "no wait after the pause";
  EXPECT_EQ(nes_ppu::FrameNumber - before, 4u);
  EXPECT_LT(FakeNow, Backend.Waits[2].Deadline);
}

TEST_F(Pacing, OffTheFramesNeverWait) {
  nes_ppu::RealTime = false;
  uint64_t before = nes_ppu::FrameNumber;
  Run(300);
  EXPECT_EQ(nes_ppu::FrameNumber - before, 300u);
  EXPECT_TRUE(Backend.Waits.empty());
  EXPECT_EQ(FakeNow, 1000 * Ms) << "no time passed on the clock";
}

}  // namespace
