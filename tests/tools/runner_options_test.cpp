// The runner's options: pad presses and frame counts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "nes/areas.h"
#include "nes/memory.h"
#include "nes/rom.h"
#include "runner.h"
#include "temp_folder.h"
#include "Vc6502/cpu.h"
#include "Vc6502/state.h"

namespace {

// Checks how the runner turns command-line text into options and how it then acts on them. Some
// tests feed text to ParsePress or ParseArguments and compare the parsed fields or the exact
// error. Others call Run inside this process and read its result, some of them also the emulated
// memory and CPU, which are globals that keep the state the run ended in. Runs of several
// cartridges go through the Then list, and the unsupported board is a file built on the spot.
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
  // A refused text is checked by the return value alone; what the range holds after a failure is
  // left open.
  if (!c.Valid) return;
  EXPECT_EQ(r.FirstFrame, c.First);
  EXPECT_EQ(r.LastFrame, c.Last);
  EXPECT_EQ(r.Buttons, c.Buttons);
}

// Buttons form a bit mask, so names add up: select 0x04, down 0x20 and left 0x40 give 0x64. Names
// may be joined by a plus or a comma and written in either case, and a single frame such as 5
// means the range 5 to 5. Refused are a range that runs backwards, an unknown button, a missing
// frame and a frame that is not a number.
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
  // The 6502 keeps its reset vector at $FFFC, low byte first. A PC still equal to it shows the
  // start address was loaded and nothing moved it on.
  uint16_t reset = static_cast<uint16_t>(nes::CpuRead(0xFFFC) | (nes::CpuRead(0xFFFD) << 8));
  EXPECT_EQ(Vc6502::Cpu.PC, reset);
  // SaveRam begins at $6000, so index 2 is $6002, where this program leaves its finish mark.
  EXPECT_EQ(nes::SaveRam[2], 0) << "the program ran";
}

TEST(RunnerFrames, RunsExactlyTheFramesAskedFor) {
  // The runs follow one another in one process, so the count must also start anew each time: 1, 7,
  // 60 and not 1, 8, 68.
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
  // The frame count holds for each cartridge and the result is their sum, 7 + 7 = 14.
  EXPECT_EQ(result.Frames, 14u);
  EXPECT_EQ(nes::RomFileName, "no_battery.nes");
  // The first cartridge was freed before the second started: its finish
  // mark at $6002 is gone, and the second counted one start at $6010.
  EXPECT_EQ(nes::SaveRam[2], 0);
  EXPECT_EQ(nes::SaveRam[0x10], 1);
}

// Every option in both forms, NAME VALUE and NAME=VALUE, parsed into fresh
// options each time: what an earlier command line set is gone.
TEST(RunnerArguments, EveryOptionInBothFormsIntoFreshOptions) {
  farsk_tools::RunOptions options;
  std::string error;
  // Fills the options first, so that leftovers would show: Bench is not given again below, and the
  // old press and further cartridge would lengthen the lists.
  ASSERT_TRUE(farsk_tools::ParseArguments({"old.nes", "--then", "x.nes", "--press", "1:a", "--bench", "--frames", "9"},
                                          options, error))
      << error;
  // Both rounds parse into the same object. If the second kept the first round's presses, there
  // would be four and not two.
  for (bool joined : {false, true}) {
    SCOPED_TRACE(joined ? "NAME=VALUE" : "NAME VALUE");
    std::vector<std::string> args = {"game.nes"};
    // The register values are hexadecimal, written bare, with $ and with 0x. The options --press
    // and --then come twice because they collect a list in the order given.
    for (auto [name, value] : std::vector<std::pair<std::string, std::string>>{
             {"--frames", "7"}, {"--instructions", "1000"}, {"--pc", "C000"}, {"--p", "$24"}, {"--sp", "0xFD"},
             {"--trace", "t.log"}, {"--screenshot", "s.bmp"}, {"--press", "10-20:start"}, {"--press", "30:a+b"},
             {"--midi", "m.mid"}, {"--wav", "w.wav"}, {"--then", "second.nes"}, {"--then", "third.nes"}}) {
      if (joined) {
        args.push_back(name + "=" + value);
      } else {
        args.push_back(name);
        args.push_back(value);
      }
    }
    // Flags take no value, so they look the same in both rounds.
    for (const char* flag : {"--console-sound", "--debug-lines", "--report"}) args.push_back(flag);
    ASSERT_TRUE(farsk_tools::ParseArguments(args, options, error)) << error;
    EXPECT_EQ(options.Rom, "game.nes");
    EXPECT_EQ(options.Frames, 7u);
    EXPECT_EQ(options.Instructions, 1000u);
    EXPECT_EQ(options.Pc, 0xC000);
    EXPECT_EQ(options.P, 0x24);
    EXPECT_EQ(options.Sp, 0xFD);
    EXPECT_EQ(options.TraceFile, "t.log");
    EXPECT_EQ(options.ScreenshotFile, "s.bmp");
    ASSERT_EQ(options.Presses.size(), 2u);
    EXPECT_EQ(options.Presses[0].FirstFrame, 10u);
    EXPECT_EQ(options.Presses[0].LastFrame, 20u);
    EXPECT_EQ(options.Presses[0].Buttons, 0x08);
    EXPECT_EQ(options.Presses[1].Buttons, 0x03);
    EXPECT_EQ(options.MidiFile, "m.mid");
    EXPECT_EQ(options.WavFile, "w.wav");
    EXPECT_EQ(options.Then, (std::vector<std::string>{"second.nes", "third.nes"}));
    EXPECT_TRUE(options.ConsoleSound);
    EXPECT_TRUE(options.DebugLines);
    EXPECT_TRUE(options.Report);
    EXPECT_FALSE(options.Bench) << "left from the command line before";
    EXPECT_FALSE(options.Help);
  }
  // A lone cartridge name must bring back the defaults: frames go from 7 to 60, and the
  // instruction limit from 1000 to unset.
  ASSERT_TRUE(farsk_tools::ParseArguments({"game.nes"}, options, error)) << error;
  EXPECT_EQ(options.Frames, 60u) << "the default";
  EXPECT_EQ(options.Instructions, std::nullopt);
  EXPECT_TRUE(options.Presses.empty());
  EXPECT_TRUE(options.Then.empty());
}

TEST(RunnerArguments, WrongCommandLinesSayWhatIsWrong) {
  // An option at the end of the line lacks its value, while "--frames=" has an empty one and fails
  // later, as a number. The hexadecimal limits are passed by one: 10000 is 65536, too large for
  // the 16-bit PC, and 100 is 256, too large for the 8-bit stack pointer. An unknown option is
  // quoted whole, with its "=3".
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"game.nes", "--then"}, "--then needs a value"},
      {{"game.nes", "--frames"}, "--frames needs a value"},
      {{"game.nes", "--frames", "x"}, "--frames: not a number: x"},
      {{"game.nes", "--frames="}, "--frames: not a number: "},
      {{"game.nes", "--instructions=-1"}, "--instructions: not a number: -1"},
      {{"game.nes", "--pc", "10000"}, "--pc: not a hexadecimal value in range: 10000"},
      {{"game.nes", "--sp=100"}, "--sp: not a hexadecimal value in range: 100"},
      {{"game.nes", "--press", "1-2:jump"}, "--press: expected FIRST-LAST:BUTTONS such as 120-130:start, got 1-2:jump"},
      {{"game.nes", "--bench=1"}, "--bench takes no value"},
      {{"game.nes", "--fast"}, "unknown option --fast"},
      {{"game.nes", "--fast=3"}, "unknown option --fast=3"},
      {{"game.nes", "other.nes"}, "more than one cartridge given: other.nes"},
      {{"--frames", "3"}, "no cartridge given"},
      {{}, "no cartridge given"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(message);
    // Fresh for each case, so a message cannot be left over from the one before.
    farsk_tools::RunOptions options;
    std::string error;
    EXPECT_FALSE(farsk_tools::ParseArguments(args, options, error));
    EXPECT_EQ(error, message);
  }
}

// --help and --version ask for no cartridge; "--" makes the next argument
// the cartridge even when it begins with a dash.
TEST(RunnerArguments, HelpVersionAndTheEndOfTheOptions) {
  farsk_tools::RunOptions options;
  std::string error;
  ASSERT_TRUE(farsk_tools::ParseArguments({"--help"}, options, error)) << error;
  EXPECT_TRUE(options.Help);
  ASSERT_TRUE(farsk_tools::ParseArguments({"-h"}, options, error)) << error;
  EXPECT_TRUE(options.Help);
  ASSERT_TRUE(farsk_tools::ParseArguments({"--version"}, options, error)) << error;
  EXPECT_TRUE(options.Version);
  // The -h parsed just before had set Help, so this also shows that it was cleared.
  EXPECT_FALSE(options.Help);
  ASSERT_TRUE(farsk_tools::ParseArguments({"--frames", "2", "--", "--odd.nes"}, options, error)) << error;
  EXPECT_EQ(options.Rom, "--odd.nes");
  EXPECT_EQ(options.Frames, 2u);
}

TEST(RunnerThen, ACartridgeThatCannotStartEndsTheRunWithItsName) {
  farsk_tools::RunOptions options;
  options.Rom = Cartridge();
  options.Then = {std::string(FARSK_CART_DIR) + "/mapper255.nes"};
  options.Frames = 3;
  farsk_tools::RunResult result = farsk_tools::Run(options);
  EXPECT_EQ(result.ExitCode, 2);
  // The name in the message tells which of the two cartridges failed; only a part is compared
  // because a path may stand before it.
  EXPECT_NE(result.Error.find("mapper255.nes: mapper 255 is not supported"), std::string::npos) << result.Error;
}

// The runner refuses a cartridge of an unsupported board without running it.
TEST(UnsupportedCartridge, RunnerSaysMapperIsNotSupported) {
  farsk_test::TempFolder folder;
  std::filesystem::path rom = folder / "board13.nes";
  {
    // The inner block closes the stream, which writes out its buffer before Run opens the file.
    std::ofstream out(rom, std::ios::binary);
    // An iNES header: one 16 KB PRG bank, one 8 KB CHR bank, then two flag bytes whose high halves
    // hold the mapper number, low half first. Here 0xD0 and 0x00 give 13. The eight bytes not
    // listed are zero.
    const unsigned char header[16] = {'N', 'E', 'S', 0x1A, 1, 1, 0xD0, 0x00};
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    // The size matches the banks the header declares, so the board is the reason for the refusal
    // and not a short file.
    std::string body(16384 + 8192, '\xEA');
    out.write(body.data(), static_cast<std::streamsize>(body.size()));
  }
  farsk_tools::RunOptions options;
  options.Rom = rom.string();
  options.Frames = 5;
  farsk_tools::RunResult result = farsk_tools::Run(options);
  EXPECT_EQ(result.ExitCode, 2);
  EXPECT_NE(result.Error.find("mapper 13 is not supported"), std::string::npos) << result.Error;
  // Five frames were asked for, so zero shows the refusal came before the first.
  EXPECT_EQ(result.Frames, 0u);
}

}  // namespace
