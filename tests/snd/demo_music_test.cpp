// A public demo whose music reaches the voices: smwstomp (MMC3) writes
// levels into the squares' second registers, so its tune becomes notes.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "fixtures/midi_sink.h"
#include "platform/midi.h"
#include "runner.h"

namespace {

TEST(DemoMusic, SmwstompPlaysNotesOnBothSquares) {
  const std::string rom = std::string(FARSK_SHARED_ROMS) + "/demos/smwstomp.nes";
  if (!std::filesystem::exists(rom)) GTEST_SKIP() << rom << " is absent (../shared not present)";
  platform::MidiRecorder recorder;
  fixture::ScopedMidiSink installed(&recorder);
  farsk_tools::RunOptions options;
  options.Rom = rom;
  options.Frames = 600;
  farsk_tools::RunResult result = farsk_tools::Run(options);
  ASSERT_EQ(result.ExitCode, 0) << result.Error;

  std::set<int> channelsWithNotes;
  bool volumeSent[4] = {}, bendSent[4] = {};
  int sounding[4] = {};
  for (uint32_t m : recorder.Messages) {
    SCOPED_TRACE(::testing::Message() << std::hex << m);
    int status = m & 0xF0, channel = m & 0x0F, data1 = (m >> 8) & 0xFF, data2 = (m >> 16) & 0xFF;
    ASSERT_LT(channel, 4);
    ASSERT_EQ(m >> 24, 0u);
    switch (status) {
      case 0xC0: EXPECT_EQ(data1, 80); break;
      case 0xB0:
        EXPECT_EQ(data1, 7);
        EXPECT_EQ(data2 % 16, 0);  // levels 32..224 give 16..112
        volumeSent[channel] = true;
        break;
      case 0xE0: bendSent[channel] = true; break;
      case 0x90:
        // A note starts only after its channel's volume and bend were set,
        // and never while another note of the voice is on.
        EXPECT_TRUE(volumeSent[channel] && bendSent[channel]);
        EXPECT_EQ(sounding[channel], 0);
        EXPECT_GE(data1, 3);
        EXPECT_EQ(data2, 127);
        sounding[channel] = data1;
        channelsWithNotes.insert(channel);
        break;
      case 0x80:
        EXPECT_EQ(data1, sounding[channel]);
        sounding[channel] = 0;
        break;
      default: ADD_FAILURE() << "unexpected message";
    }
  }
  EXPECT_TRUE(channelsWithNotes.count(0));
  EXPECT_TRUE(channelsWithNotes.count(1));
}

}  // namespace
