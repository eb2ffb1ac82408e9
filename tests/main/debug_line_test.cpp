// The frame-rate counter and the debug window's lines.
#include <gtest/gtest.h>

#include "main/debugwindow.h"
#include "platform/clock.h"

namespace {

uint32_t Now = 0;
uint32_t FakeClock() { return Now; }

class DebugLines : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!front::DebugWindow) front::CreateDebugWindow(350, 90, 260, 202);
    platform::SetClockSource(FakeClock);
    front::FrameCount = front::LastFpsTime = front::FpsValue = 0;
  }
  void TearDown() override { platform::SetClockSource(nullptr); }
};

TEST_F(DebugLines, LinesShowTheirLabelsAndReplacedTexts) {
  EXPECT_EQ(front::DebugLineText(4), "PPU debug    :");
  front::ShowDebugLine("mmc5 init", 3);
  EXPECT_EQ(front::DebugLineText(3), "MMC debug    : mmc5 init");
  front::ShowDebugLine("x", 3);
  EXPECT_EQ(front::DebugLineText(3), "MMC debug    : x");
}

TEST_F(DebugLines, FrameRate) {
  Now = 5000;  // uptime above a second: the first frame shows 0
  front::CountFrame();
  EXPECT_EQ(front::DebugLineText(6), "Fps          : 0");
  for (int i = 0; i < 59; ++i) front::CountFrame();
  Now = 6000;
  front::CountFrame();  // 60 frames in 1000 ms
  EXPECT_EQ(front::DebugLineText(6), "Fps          : 60");
  for (int i = 0; i < 58; ++i) front::CountFrame();
  Now = 7016;
  front::CountFrame();  // 59 frames in 1016 ms
  EXPECT_EQ(front::DebugLineText(6), "Fps          : 58");
  for (int i = 0; i < 59; ++i) front::CountFrame();
  Now = 8021;
  front::CountFrame();  // 60 frames in 1005 ms: 59.7, rounded down
  EXPECT_EQ(front::DebugLineText(6), "Fps          : 59");
}

TEST_F(DebugLines, FrameRateAcrossAClockWrap) {
  front::LastFpsTime = 0xFFFFFF00u;
  Now = 0xFFFFFF00u + 100;
  front::CountFrame();
  EXPECT_EQ(front::FpsValue, 0u) << "100 ms: no update yet";
  Now = 0x000002E8u;  // 1000 ms after the last update, past the wrap
  front::CountFrame();
  EXPECT_EQ(front::FpsValue, 2u);
}

}  // namespace
