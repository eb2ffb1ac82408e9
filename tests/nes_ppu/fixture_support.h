// Running our own fixture cartridges in-process and looking at what they
// drew or stored.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "nes/areas.h"
#include "nes_ppu/frame_buffer.h"
#include "nes_ppu/state.h"
#include "runner.h"

namespace fixture {

inline std::string CartPath(const std::string& name) { return std::string(FARSK_CART_DIR) + "/" + name + ".nes"; }

// Runs the cartridge for `frames` frames; the test fails when it does not run.
inline farsk_tools::RunResult Run(const std::string& name, uint64_t frames,
                                  std::vector<farsk_tools::PressRange> presses = {}) {
  farsk_tools::RunOptions options;
  options.Rom = CartPath(name);
  options.Frames = frames;
  options.Presses = std::move(presses);
  farsk_tools::RunResult result = farsk_tools::Run(options);
  EXPECT_EQ(result.ExitCode, 0) << result.Error;
  EXPECT_EQ(result.Frames, frames);
  return result;
}

inline uint8_t Pixel(int x, int y) { return nes_ppu::FrameBuffer->Line(y)[x]; }

// The first column in [from, to) of line y that does not hold `value`, or -1.
inline int FirstOther(int y, int from, int to, uint8_t value) {
  for (int x = from; x < to; ++x) {
    if (Pixel(x, y) != value) return x;
  }
  return -1;
}

// Every pixel of lines top..bottom (inclusive), columns [from, to), is `value`.
inline ::testing::AssertionResult Area(int top, int bottom, int from, int to, uint8_t value) {
  for (int y = top; y <= bottom; ++y) {
    int x = FirstOther(y, from, to, value);
    if (x >= 0) {
      std::ostringstream text;
      text << "pixel (" << x << ", " << y << ") is $" << std::hex << int(Pixel(x, y)) << ", expected $" << int(value);
      return ::testing::AssertionFailure() << text.str();
    }
  }
  return ::testing::AssertionSuccess();
}

// Cartridge RAM, CPU $6000 + offset.
inline uint8_t CartRam(int offset) { return nes::SaveRam[offset]; }

}  // namespace fixture
