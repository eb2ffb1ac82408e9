// The square_a440 cartridge plays A on square 1, then changes its level,
// its pitch within the note, and its note, then falls silent. The recorder
// shows the messages on channel 0; --midi shows them at their frames;
// --wav of it sounds at 440 Hz and then at 880 Hz.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/midi_sink.h"
#include "platform/files.h"
#include "platform/midi.h"
#include "platform/audio_measure.h"
#include "platform/smf_reader.h"
#include "runner.h"
#include "temp_folder.h"

#ifdef FARSK_HAVE_FLUIDSYNTH
#include "platform/fluidsynth/synth_setup.h"
#endif

namespace {

const std::string Cartridge = std::string(FARSK_CART_DIR) + "/square_a440.nes";

constexpr uint32_t Msg(uint32_t status, uint32_t data1, uint32_t data2) { return status | data1 << 8 | data2 << 16; }

// Channel-0 messages in the order the cartridge causes them.
const std::vector<uint32_t> ExpectedVoiceMessages = {
    // level 224, period 253 (440 Hz): volume 112, bend 8178, note 69
    Msg(0xB0, 7, 112), Msg(0xE0, 0x72, 0x3F), Msg(0x90, 69, 127),
    // level 96: volume 48 only
    Msg(0xB0, 7, 48),
    // period 252 (442 Hz): bend 8218 only
    Msg(0xE0, 0x1A, 0x40),
    // period 126 (880 Hz): note off, bend 8191, note 81
    Msg(0x80, 69, 127), Msg(0xE0, 0x7F, 0x3F), Msg(0x90, 81, 127),
    // level 0: note off
    Msg(0x80, 81, 127),
};

int RunFarsk(const std::string& arguments) {
  std::string command = std::string(FARSK_RUN) + " " + Cartridge + " " + arguments + " >/dev/null";
  return std::system(command.c_str());
}

TEST(SquareA440, RecorderShowsTheVoiceMessagesOnChannelZero) {
  platform::MidiRecorder recorder;
  fixture::ScopedMidiSink installed(&recorder);
  farsk_tools::RunOptions options;
  options.Rom = Cartridge;
  options.Frames = 200;
  farsk_tools::RunResult result = farsk_tools::Run(options);
  ASSERT_EQ(result.ExitCode, 0) << result.Error;

  EXPECT_EQ(recorder.Opens, 1);
  EXPECT_EQ(recorder.Resets, 1);
  std::vector<uint32_t> expected = {Msg(0xC0, 80, 0), Msg(0xC1, 80, 0), Msg(0xC2, 80, 0), Msg(0xC3, 80, 0)};
  expected.insert(expected.end(), ExpectedVoiceMessages.begin(), ExpectedVoiceMessages.end());
  EXPECT_EQ(recorder.Messages, expected);
}

TEST(SquareA440, MidiFileHoldsTheMessagesAtTheirFrames) {
  farsk_test::TempFolder folder;
  std::string path = folder / "a440.mid";
  ASSERT_EQ(RunFarsk("--frames 200 --midi " + path), 0);
  smf::File f = smf::Read(platform::ReadWholeFile(path));
  EXPECT_EQ(f.Format, 0);
  ASSERT_EQ(f.Division, 60);

  // The cartridge counts vertical blanks: its changes come at frames 90,
  // 120, 150 and 180; the run ends at frame 200 with the device reset.
  const uint64_t ticks[] = {0, 0, 0, 90, 120, 150, 150, 150, 180};
  std::vector<smf::Event> expected;
  for (uint8_t n = 0; n < 4; ++n) expected.push_back({0, {static_cast<uint8_t>(0xC0 + n), 80}});
  for (size_t i = 0; i < ExpectedVoiceMessages.size(); ++i) {
    uint32_t m = ExpectedVoiceMessages[i];
    expected.push_back({ticks[i], {static_cast<uint8_t>(m), static_cast<uint8_t>(m >> 8), static_cast<uint8_t>(m >> 16)}});
  }
  EXPECT_EQ(smf::ChannelEvents(f), expected);
  EXPECT_EQ(f.EndTick, 200u);
}

struct Wav {
  int Channels = 0;
  int Rate = 0;
  int Bits = 0;
  std::vector<double> Mono;
};

Wav ReadWav(const std::vector<uint8_t>& b) {
  auto le16 = [&](size_t at) { return b[at] | b[at + 1] << 8; };
  auto le32 = [&](size_t at) { return uint32_t(le16(at)) | uint32_t(le16(at + 2)) << 16; };
  Wav w;
  EXPECT_GE(b.size(), 44u);
  if (b.size() < 44) return w;
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  EXPECT_EQ(le32(4), b.size() - 8);
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(le16(20), 1);  // PCM
  w.Channels = le16(22);
  w.Rate = static_cast<int>(le32(24));
  w.Bits = le16(34);
  EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
  uint32_t size = le32(40);
  EXPECT_EQ(size, b.size() - 44);
  if (w.Channels <= 0 || w.Bits != 16 || size > b.size() - 44) return w;
  size_t frames = size / (2 * w.Channels);
  for (size_t i = 0; i < frames; ++i) {
    double sum = 0;
    for (int c = 0; c < w.Channels; ++c) sum += static_cast<int16_t>(le16(44 + 2 * (i * w.Channels + c)));
    w.Mono.push_back(sum / w.Channels);
  }
  return w;
}

TEST(SquareA440, WavSoundsAt440HertzThen880) {
#ifndef FARSK_HAVE_FLUIDSYNTH
  GTEST_SKIP() << "built without FluidSynth: --wav is not available";
#else
  if (platform::fluid::FindSoundFont().empty()) GTEST_SKIP() << "no General MIDI SoundFont installed";
  farsk_test::TempFolder folder;
  std::string path = folder / "a440.wav";
  ASSERT_EQ(RunFarsk("--frames 200 --wav " + path), 0);
  Wav w = ReadWav(platform::ReadWholeFile(path));
  ASSERT_EQ(w.Rate, 44100);
  ASSERT_EQ(w.Channels, 2);
  ASSERT_EQ(w.Mono.size(), 200u * 735);  // 200 frames of 1/60 s

  auto at = [&](double seconds) { return static_cast<size_t>(seconds * w.Rate); };
  // Frames 0-90 play 440 Hz loud; 150-180 play 880 Hz; after 180 the note
  // is off and only its release remains.
  double a4 = audio::Fundamental(w.Mono, at(0.2), at(1.4), w.Rate);
  EXPECT_NEAR(a4, 440.0, 4.4);
  double a5 = audio::Fundamental(w.Mono, at(2.6), at(2.95), w.Rate);
  EXPECT_NEAR(a5, 880.0, 8.8);
  double loud = audio::Rms(w.Mono, at(0.2), at(1.4));
  double soft = audio::Rms(w.Mono, at(1.6), at(1.95));
  EXPECT_GT(loud, 1000.0);
  EXPECT_LT(soft, loud / 2);  // volume 48 against 112
  EXPECT_LT(audio::Rms(w.Mono, at(3.2), at(3.33)), loud / 20);
#endif
}

}  // namespace
