// The runner's options: pad presses and frame counts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "nes/machine.h"
#include "nes/memory.h"
#include "runner.h"
#include "temp_folder.h"
#include "Vc6502/cpu.h"

namespace {

struct PressCase {
  const char* Text;
  bool Valid;
  uint64_t First, Last;
  uint8_t Buttons;
};

class PressParsing : public ::testing::TestWithParam<PressCase> {};

TEST_P(PressParsing, ReadsFramesAndButtons) {
  const PressCase& c = GetParam();
  farsk_tools::PressRange r{};
  ASSERT_EQ(farsk_tools::ParsePress(c.Text, r), c.Valid) << c.Text;
  if (!c.Valid) return;
  EXPECT_EQ(r.FirstFrame, c.First);
  EXPECT_EQ(r.LastFrame, c.Last);
  EXPECT_EQ(r.Buttons, c.Buttons);
}

INSTANTIATE_TEST_SUITE_P(Cases, PressParsing,
                         ::testing::Values(PressCase{"120-130:start", true, 120, 130, 0x08},
                                           PressCase{"5:a+b", true, 5, 5, 0x03},
                                           PressCase{"1-2:Up,Right", true, 1, 2, 0x90},
                                           PressCase{"0-9:select+down+left", true, 0, 9, 0x64},
                                           PressCase{"9-1:a", false, 0, 0, 0},
                                           PressCase{"1-2:jump", false, 0, 0, 0},
                                           PressCase{"start", false, 0, 0, 0},
                                           PressCase{"x-2:a", false, 0, 0, 0}));

std::string Cartridge() { return std::string(FARSK_CART_DIR) + "/cpu_modes.nes"; }

TEST(RunnerFrames, ZeroFramesRunsNoInstruction) {
  farsk_tools::RunOptions options;
  options.Rom = Cartridge();
  options.Frames = 0;
  farsk_tools::RunResult result = farsk_tools::Run(options);
  ASSERT_EQ(result.ExitCode, 0) << result.Error;
  EXPECT_EQ(result.Frames, 0u);
  uint16_t reset = static_cast<uint16_t>(nes::CpuRead(0xFFFC) | (nes::CpuRead(0xFFFD) << 8));
  EXPECT_EQ(Vc6502::Cpu.PC, reset);
  EXPECT_EQ(nes::SaveRam[2], 0) << "the program ran";
}

TEST(RunnerFrames, RunsExactlyTheFramesAskedFor) {
  for (uint64_t frames : {1u, 7u, 60u}) {
    farsk_tools::RunOptions options;
    options.Rom = Cartridge();
    options.Frames = frames;
    farsk_tools::RunResult result = farsk_tools::Run(options);
    ASSERT_EQ(result.ExitCode, 0) << result.Error;
    EXPECT_EQ(result.Frames, frames);
  }
}

// --then opens each further cartridge the way "Load Rom" does while one is
// loaded, and runs it as long as the first.
TEST(RunnerThen, RunsTheCartridgesOneAfterTheOther) {
  farsk_tools::RunOptions options;
  std::string error;
  std::string second = std::string(FARSK_CART_DIR) + "/no_battery.nes";
  ASSERT_TRUE(farsk_tools::ParseArguments({Cartridge(), "--then", second, "--frames", "7"}, options, error)) << error;
  ASSERT_EQ(options.Then, std::vector<std::string>{second});
  farsk_tools::RunResult result = farsk_tools::Run(options);
  ASSERT_EQ(result.ExitCode, 0) << result.Error;
  EXPECT_EQ(result.Frames, 14u);
  EXPECT_EQ(nes::RomFileName, "no_battery.nes");
  // The first cartridge was freed before the second started: its finish
  // mark at $6002 is gone, and the second counted one start at $6010.
  EXPECT_EQ(nes::SaveRam[2], 0);
  EXPECT_EQ(nes::SaveRam[0x10], 1);
  EXPECT_FALSE(farsk_tools::ParseArguments({Cartridge(), "--then"}, options, error));
}

TEST(RunnerThen, ACartridgeThatCannotStartEndsTheRunWithItsName) {
  farsk_tools::RunOptions options;
  options.Rom = Cartridge();
  options.Then = {std::string(FARSK_CART_DIR) + "/mapper255.nes"};
  options.Frames = 3;
  farsk_tools::RunResult result = farsk_tools::Run(options);
  EXPECT_EQ(result.ExitCode, 2);
  EXPECT_NE(result.Error.find("mapper255.nes: mapper 255 is not supported"), std::string::npos) << result.Error;
}

// The runner refuses a cartridge of an unsupported board without running it.
TEST(UnsupportedCartridge, RunnerSaysMapperIsNotSupported) {
  farsk_test::TempFolder folder;
  std::filesystem::path rom = folder / "board13.nes";
  {
    std::ofstream out(rom, std::ios::binary);
    const unsigned char header[16] = {'N', 'E', 'S', 0x1A, 1, 1, 0xD0, 0x00};
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    std::string body(16384 + 8192, '\xEA');
    out.write(body.data(), static_cast<std::streamsize>(body.size()));
  }
  farsk_tools::RunOptions options;
  options.Rom = rom.string();
  options.Frames = 5;
  farsk_tools::RunResult result = farsk_tools::Run(options);
  EXPECT_EQ(result.ExitCode, 2);
  EXPECT_NE(result.Error.find("mapper 13 is not supported"), std::string::npos) << result.Error;
  EXPECT_EQ(result.Frames, 0u);
}

}  // namespace
