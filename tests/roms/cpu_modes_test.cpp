// Our own cartridge cpu_modes.nes checks the addressing modes and the stack
// from inside and reports through cartridge RAM.
#include <gtest/gtest.h>

#include "runner.h"
#include "nes/areas.h"

TEST(CpuModesCartridge, ReportsEveryCheckPassed) {
  farsk_tools::RunOptions options;
  options.Rom = std::string(FARSK_CART_DIR) + "/cpu_modes.nes";
  options.Frames = 3;
  farsk_tools::RunResult result = farsk_tools::Run(options);
  ASSERT_EQ(result.ExitCode, 0) << result.Error;
  EXPECT_EQ(nes::SaveRam[2], 0xA5) << "the program did not finish";
  EXPECT_EQ(nes::SaveRam[0], 0) << "first failed check";
  EXPECT_EQ(nes::SaveRam[1], 13) << "checks that ran";
  EXPECT_NE(nes::WorkRam[0x10], 0) << "the closing loop does not run";
}
