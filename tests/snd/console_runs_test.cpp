// Console sound through the runner, as farsk-run --console-sound runs it:
// the sequencer's clock and the frame's output in a real run, and a
// listener that changes nothing the game can see.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fixtures/midi_sink.h"
#include "fixtures/shared_roms.h"
#include "main/power_on.h"
#include "nes/areas.h"
#include "nes/io_registers.h"
#include "nes/memory.h"
#include "nes_ppu/frame_buffer.h"
#include "nes_ppu/sequencer.h"
#include "nes_ppu/state.h"
#include "platform/framebuffer.h"
#include "platform/midi.h"
#include "runner.h"
#include "snd/console_sound.h"
#include "snd/sound.h"
#include "snd/state.h"
#include "Vc6502/cpu.h"
#include "Vc6502/state.h"

namespace {

struct Note {
  uint64_t Frame;
  uint32_t Message;
};

// The note-ons and note-offs of a run, with the frame each was sent in.
class TimedRecorder : public platform::MidiRecorder {
 public:
  std::vector<Note> Notes;
  void ShortMessage(uint32_t message) override {
    MidiRecorder::ShortMessage(message);
    const uint32_t status = message & 0xF0;
    if (status == 0x80 || status == 0x90) Notes.push_back({nes_ppu::FrameNumber, message & 0xFFFF});
  }
};

TEST(ConsoleRuns, TheRunnerTakesTheOption) {
  farsk_tools::RunOptions options;
  std::string error;
  ASSERT_TRUE(farsk_tools::ParseArguments({"game.nes", "--console-sound"}, options, error)) << error;
  EXPECT_TRUE(options.ConsoleSound);
  options = {};
  ASSERT_TRUE(farsk_tools::ParseArguments({"game.nes"}, options, error)) << error;
  EXPECT_FALSE(options.ConsoleSound);
}

TEST(ConsoleRuns, TheCartridgeForTheConsolesChannelsPlaysItsTwoNotesOnTime) {
  TimedRecorder recorder;
  fixture::ScopedMidiSink installed(&recorder);
  farsk_tools::RunOptions options;
  options.Rom = std::string(FARSK_CART_DIR) + "/console_notes.nes";
  options.Frames = 600;
  options.ConsoleSound = true;
  const uint64_t first = nes_ppu::FrameNumber;
  farsk_tools::RunResult result = farsk_tools::Run(options);
  ASSERT_EQ(result.ExitCode, 0) << result.Error;
  ASSERT_EQ(recorder.Notes.size(), 4u);
  // A (key 69) for 60 frames, 300 frames of silence, the A above (81) for
  // 120; each a frame after the writes that start and end it.
  const uint32_t expected[4] = {0x4590, 0x4580, 0x5190, 0x5180};
  const uint64_t frames[4] = {1, 61, 361, 481};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(recorder.Notes[i].Message, expected[i]);
    EXPECT_NEAR(static_cast<double>(recorder.Notes[i].Frame - first), static_cast<double>(frames[i]), 1.0);
  }
}

TEST(ConsoleRuns, WithoutTheOptionTheSameCartridgeSendsTheVoicesProgramsAndNoNote) {
  TimedRecorder recorder;
  fixture::ScopedMidiSink installed(&recorder);
  farsk_tools::RunOptions options;
  options.Rom = std::string(FARSK_CART_DIR) + "/console_notes.nes";
  options.Frames = 600;
  farsk_tools::RunResult result = farsk_tools::Run(options);
  ASSERT_EQ(result.ExitCode, 0) << result.Error;
  // Its $4001 is $08: level 0 for the plain voices.
  EXPECT_TRUE(recorder.Notes.empty());
  ASSERT_EQ(recorder.Messages.size(), 4u);
  for (uint32_t n = 0; n < 4; ++n) EXPECT_EQ(recorder.Messages[n], (0xC0 + n) | 80 << 8);
}

// What a game can see: its memory, the registers it reads back, the length
// counters behind $4015, the CPU and the picture.
std::vector<uint8_t> WhatTheGameLeft() {
  std::vector<uint8_t> seen(nes::WorkRam, nes::WorkRam + 0x800);
  seen.insert(seen.end(), nes::SaveRam, nes::SaveRam + 0x2000);
  seen.insert(seen.end(), nes::IoRegisters, nes::IoRegisters + 0x18);
  seen.insert(seen.end(), snd::LengthCounters, snd::LengthCounters + 4);
  const auto& cpu = Vc6502::Cpu;
  seen.insert(seen.end(), {cpu.A, cpu.X, cpu.Y, cpu.P, cpu.S, static_cast<uint8_t>(cpu.PC), static_cast<uint8_t>(cpu.PC >> 8)});
  const std::vector<uint8_t> picture = nes_ppu::FrameBuffer->BmpBytes();
  seen.insert(seen.end(), picture.begin(), picture.end());
  return seen;
}

class ConsoleListensOnly : public ::testing::TestWithParam<std::string> {};

TEST_P(ConsoleListensOnly, EveryCartridgeRunsTheSameWithIt) {
  platform::MidiRecorder recorder;
  farsk_tools::RunOptions options;
  options.Rom = std::string(FARSK_SHARED_ROMS) + "/" + GetParam();
  options.Frames = 600;
  std::vector<uint8_t> left[2];
  for (bool console : {false, true}) {
    // Each run from power-on, as a process of its own.
    front::BackToPowerOn();
    platform::SetMidiSink(&recorder);
    options.ConsoleSound = console;
    farsk_tools::RunResult result = farsk_tools::Run(options);
    ASSERT_EQ(result.ExitCode, 0) << result.Error;
    left[console] = WhatTheGameLeft();
    platform::SetMidiSink(nullptr);
  }
  EXPECT_TRUE(left[0] == left[1]) << "the game saw a difference";
}

INSTANTIATE_TEST_SUITE_P(SharedRoms, ConsoleListensOnly, ::testing::ValuesIn(fixture::SharedRoms()),
                         fixture::RomTestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ConsoleListensOnly);

}  // namespace
