// The live FluidSynth output, once through FluidSynth's file driver (which
// plays in real time into a raw file instead of a sound card) and once
// through a driver that cannot open.
#include <gtest/gtest.h>

#ifdef FARSK_HAVE_FLUIDSYNTH
#include <fluidsynth.h>
#include <malloc.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "fixtures/midi_sink.h"
#include "platform/audio_measure.h"
#include "platform/files.h"
#include "platform/fluidsynth/fluidsynth_sink.h"
#include "platform/fluidsynth/synth_setup.h"
#include "platform/fluidsynth/wav_renderer.h"
#include "runner.h"
#include "snd/state.h"
#include "wav_module.h"
#include "temp_folder.h"
#include "snd/midi_voices.h"

namespace {

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

TEST(FluidSynthSink, PlaysTheVoicesAndResetsOnTheNextOpen) {
  if (platform::fluid::FindSoundFont().empty()) GTEST_SKIP() << "no General MIDI SoundFont installed";
  farsk_test::TempFolder folder;
  const std::string path = folder / "live.raw";
  {
    platform::FluidSynthSink sink("file", path);
    fixture::ScopedMidiSink installed(&sink);
    snd::SoundOpen(nullptr, 44, 255);
    ASSERT_NE(snd::MidiHandle, nullptr) << sink.Failure();
    ASSERT_TRUE(sink.WaitUntilStarted()) << sink.Failure();
    snd::SoundSetVolume(0, 224);
    snd::SoundSetFrequency(0, 440);
    Sleep(600);
    snd::SoundOpen(nullptr, 44, 255);  // the same synthesizer, reset
    EXPECT_NE(snd::MidiHandle, nullptr);
    Sleep(400);
    snd::SoundClose();
  }
  std::vector<uint8_t> raw = platform::ReadWholeFile(path);
  std::vector<double> mono;
  for (size_t i = 0; i + 3 < raw.size(); i += 4) {
    int left = static_cast<int16_t>(raw[i] | raw[i + 1] << 8);
    int right = static_cast<int16_t>(raw[i + 2] | raw[i + 3] << 8);
    mono.push_back((left + right) / 2.0);
  }
  const int rate = platform::fluid::SampleRate;
  // The driver keeps real time; however late it started, it has rendered
  // well over half a second of the note and the silence after the reset.
  ASSERT_GT(mono.size(), static_cast<size_t>(rate * 0.6));
  size_t start = 0;
  while (start < mono.size() && std::abs(mono[start]) < 100) ++start;
  ASSERT_LT(start + rate / 4, mono.size()) << "the note never sounded";
  size_t from = start + rate / 50, to = start + rate / 4;
  EXPECT_NEAR(audio::Fundamental(mono, from, to, rate), 440.0, 4.4);
  double loud = audio::Rms(mono, from, to);
  EXPECT_LT(audio::Rms(mono, mono.size() - rate / 10, mono.size()), loud / 50);
}

// The bytes of each message the voices send reach the synthesizer whole:
// read back from it, every pitch bend (14 bits), channel volume and program
// is the one the message carried, on the channel it named.
TEST(FluidSynthMessages, ReachTheSynthesizerExactly) {
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  std::string error;
  if (!platform::fluid::CreateSynth(settings, synth, error)) GTEST_SKIP() << error;
  struct Free {
    fluid_settings_t*& Settings;
    fluid_synth_t*& Synth;
    ~Free() { platform::fluid::DeleteSynth(Settings, Synth); }
  } free{settings, synth};
  auto message = [](int status, int data1, int data2) {
    return static_cast<uint32_t>(status | data1 << 8 | data2 << 16);
  };
  for (int channel = 0; channel < 4; ++channel) {
    SCOPED_TRACE("channel " + std::to_string(channel));
    for (int bend : {0, 1, 0x7F, 0x80, 0x81, 0x1FFF, 0x2000, 0x2001, 0x1FF2, 0x2AAA, 0x3F80, 0x3FFE, 0x3FFF}) {
      platform::fluid::PlayShortMessage(synth, message(0xE0 + channel, bend & 0x7F, bend >> 7));
      int got = -1;
      ASSERT_EQ(fluid_synth_get_pitch_bend(synth, channel, &got), FLUID_OK);
      EXPECT_EQ(got, bend) << "pitch bend";
    }
    for (int volume = 0; volume < 128; ++volume) {
      platform::fluid::PlayShortMessage(synth, message(0xB0 + channel, 7, volume));
      int got = -1;
      ASSERT_EQ(fluid_synth_get_cc(synth, channel, 7, &got), FLUID_OK);
      EXPECT_EQ(got, volume) << "channel volume";
    }
    for (int program : {80, 0, 127}) {
      platform::fluid::PlayShortMessage(synth, message(0xC0 + channel, program, 0));
      int font = -1, bank = -1, preset = -1;
      ASSERT_EQ(fluid_synth_get_program(synth, channel, &font, &bank, &preset), FLUID_OK);
      EXPECT_EQ(preset, program) << "program";
    }
  }
  // A note on sounds that key on that channel, and its note off (and a note
  // on of velocity 0) ends it.
  auto sounding = [synth](int channel, int key) {
    fluid_voice_t* voices[64] = {};
    fluid_synth_get_voicelist(synth, voices, 64, -1);
    int n = 0;
    for (fluid_voice_t* v : voices) {
      if (v && fluid_voice_is_on(v) && fluid_voice_get_channel(v) == channel && fluid_voice_get_key(v) == key) ++n;
    }
    return n;
  };
  for (int channel = 0; channel < 4; ++channel) {
    SCOPED_TRACE("channel " + std::to_string(channel));
    platform::fluid::PlayShortMessage(synth, message(0xC0 + channel, 80, 0));
    platform::fluid::PlayShortMessage(synth, message(0x90 + channel, 69, 127));
    EXPECT_GT(sounding(channel, 69), 0);
    platform::fluid::PlayShortMessage(synth, message(0x80 + channel, 69, 127));
    EXPECT_EQ(sounding(channel, 69), 0);
    platform::fluid::PlayShortMessage(synth, message(0x90 + channel, 81, 127));
    EXPECT_GT(sounding(channel, 81), 0);
    platform::fluid::PlayShortMessage(synth, message(0x90 + channel, 81, 0));
    EXPECT_EQ(sounding(channel, 81), 0);
  }
  // The other channels kept what they were given last.
  int got = -1;
  ASSERT_EQ(fluid_synth_get_pitch_bend(synth, 0, &got), FLUID_OK);
  EXPECT_EQ(got, 0x3FFF);
}

// The sound servers are tried in the order a desktop offers them: PipeWire,
// then PulseAudio (which PipeWire also serves), then plain ALSA; drivers of
// other kinds are never tried, and a missing one is passed over.
TEST(FluidSynthDrivers, PipeWireThenPulseAudioThenAlsa) {
  using platform::fluid::PreferredAudioDrivers;
  using List = std::vector<std::string>;
  EXPECT_EQ(PreferredAudioDrivers(List{"alsa", "file", "jack", "oss", "pulseaudio", "pipewire", "sdl2"}),
            (List{"pipewire", "pulseaudio", "alsa"}));
  EXPECT_EQ(PreferredAudioDrivers(List{"sdl2", "pulseaudio", "alsa"}), (List{"pulseaudio", "alsa"}));
  EXPECT_EQ(PreferredAudioDrivers(List{"alsa", "pipewire"}), (List{"pipewire", "alsa"}));
  EXPECT_EQ(PreferredAudioDrivers(List{"file", "jack"}), List{});
  // This FluidSynth's own drivers, in the same order.
  for (const std::string& name : PreferredAudioDrivers()) EXPECT_TRUE(name == "pipewire" || name == "pulseaudio" || name == "alsa");
}

// A driver that cannot open: the first open answers at once, the output
// then falls silent, and every later open answers false; the voices go on
// as with any output.
TEST(FluidSynthSink, ADriverThatCannotOpenLeavesTheOutputSilent) {
  if (platform::fluid::FindSoundFont().empty()) GTEST_SKIP() << "no General MIDI SoundFont installed";
  platform::FluidSynthSink sink("no-such-driver");
  fixture::ScopedMidiSink installed(&sink);
  for (int i = 0; i < 2; ++i) {
    snd::SoundOpen(nullptr, 44, 255);
    EXPECT_EQ(snd::SoundMode, 1);
    EXPECT_EQ(snd::MidiHandle == nullptr, i > 0);
    snd::SoundSetVolume(0, 224);
    snd::SoundSetFrequency(0, 440);
    EXPECT_EQ(snd::VoiceNote[0], 69);
    EXPECT_FALSE(sink.WaitUntilStarted());
  }
  EXPECT_FALSE(sink.Failure().empty());
  snd::SoundClose();
}

// The bytes the C library's allocator has handed out and not had back.
size_t BytesInUse() {
  const struct mallinfo2 m = ::mallinfo2();
  return m.uordblks + m.hblkhd;
}

// When no audio output opens, the synthesizer made for it is freed once the
// start has failed, and the SoundFont was never read: a game that runs
// silently carries neither for the rest of the program.
TEST(FluidSynthSink, AnOutputThatCannotOpenKeepsNoSynthesizer) {
  const std::string font = platform::fluid::FindSoundFont();
  if (font.empty()) GTEST_SKIP() << "no General MIDI SoundFont installed";
  constexpr size_t Megabyte = 1 << 20;
  if (std::filesystem::file_size(font) < 2 * Megabyte) GTEST_SKIP() << font << " is too small to be seen";
  {
    const size_t before = BytesInUse();
    static void* volatile probe;
    probe = std::malloc(4 * Megabyte);
    const size_t during = BytesInUse();
    std::free(probe);
    if (during < before + 4 * Megabyte) GTEST_SKIP() << "the allocator of this build does not report what it holds";
  }
  platform::FluidSynthSink sink("no-such-driver");
  fixture::ScopedMidiSink installed(&sink);
  const size_t before = BytesInUse();
  snd::SoundOpen(nullptr, 44, 255);
  ASSERT_FALSE(sink.WaitUntilStarted());
  ASSERT_FALSE(sink.Failure().empty());
  const size_t after = BytesInUse();
  EXPECT_LT(after, before + Megabyte) << "the failed open still holds " << (after - before) / 1024 << " KB";
  snd::SoundClose();
}

// A machine without a General MIDI SoundFont: the output counts as a device
// that could not be opened, the game runs on silently, and a WAV render
// says why it cannot be made.
TEST(FluidSynthSink, WithoutASoundFontTheGameRunsSilently) {
  farsk_test::TempFolder empty;
  platform::fluid::SetSoundFontSearchRoot(empty.Path());
  EXPECT_EQ(platform::fluid::FindSoundFont(), "");
  platform::FluidSynthSink sink;
  fixture::ScopedMidiSink installed(&sink);
  farsk_tools::RunOptions options;
  options.Rom = std::string(FARSK_CART_DIR) + "/square_a440.nes";
  options.Frames = 120;
  farsk_tools::RunResult result = farsk_tools::Run(options);
  EXPECT_EQ(result.ExitCode, 0) << result.Error;
  EXPECT_EQ(result.Frames, 120u);
  EXPECT_EQ(snd::SoundMode, 1);
  EXPECT_EQ(snd::MidiHandle, nullptr);
  EXPECT_FALSE(sink.Failure().empty());

  // The renderer of this process, which sees the empty search root.
  farsk_tools::SetWavFactory([](std::string&) -> platform::WavOutput* { return new platform::WavRenderer(); });
  farsk_tools::RunOptions wav = options;
  wav.WavFile = empty / "a.wav";
  result = farsk_tools::Run(wav);
  farsk_tools::SetWavFactory(nullptr);
  EXPECT_NE(result.ExitCode, 0);
  EXPECT_FALSE(result.Error.empty());
  platform::fluid::SetSoundFontSearchRoot("");
}

// The driver opens and the SoundFont is read apart from the program, the
// SoundFont only once a driver has opened: a file that is no SoundFont,
// under a root of its own, is not even tried when no driver opens (the
// reason is the driver's); with a driver, the SoundFont fails to load, the
// reason is given once, and the output stays silent. The first open
// answers at once either way.
TEST(FluidSynthSink, TheSoundFontIsReadAfterTheDriverOpens) {
  farsk_test::TempFolder root;
  std::filesystem::create_directories(root / "usr/share/sounds/sf2");
  farsk_test::WriteText(root / "usr/share/sounds/sf2/default-GM.sf2", "not a SoundFont");
  platform::fluid::SetSoundFontSearchRoot(root.Path());
  {
    platform::FluidSynthSink sink("no-such-driver");
    int told = 0;
    sink.OnOpenFailed = [&](const std::string&) { ++told; };
    EXPECT_TRUE(sink.Open());
    EXPECT_FALSE(sink.WaitUntilStarted());
    EXPECT_FALSE(sink.Open());
    EXPECT_EQ(told, 1);
    EXPECT_NE(sink.Failure().find("no audio output"), std::string::npos) << sink.Failure();
    EXPECT_EQ(sink.Failure().find("SoundFont"), std::string::npos) << sink.Failure();
  }
  {
    platform::FluidSynthSink sink("file", root / "live.raw");
    std::vector<std::string> told;
    sink.OnOpenFailed = [&](const std::string& why) { told.push_back(why); };
    EXPECT_TRUE(sink.Open()) << sink.Failure();
    sink.ShortMessage(0x7F4590);  // kept until the SoundFont is in: then dropped
    EXPECT_FALSE(sink.WaitUntilStarted());
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("SoundFont could not be loaded"), std::string::npos) << told[0];
    EXPECT_EQ(sink.Failure(), told[0]);
    EXPECT_FALSE(sink.Open()) << "silent from then on";
    sink.ShortMessage(0x7F4590);
    EXPECT_EQ(told.size(), 1u);
  }
  platform::fluid::SetSoundFontSearchRoot("");
}

// Sound that costs nothing when it plays nothing: the audio driver stops
// once no note has sounded for a while and the last one has died away, and
// the next note starts it again; a hold (the output reset) counts as the
// end of every note.
TEST(FluidSynthSink, StopsItsDriverWhileSilentAndStartsItAtTheNextNote) {
  if (platform::fluid::FindSoundFont().empty()) GTEST_SKIP() << "no General MIDI SoundFont installed";
  farsk_test::TempFolder folder;
  platform::FluidSynthSink sink("file", folder / "live.raw");
  sink.StopWhenSilent = true;
  sink.StopAfterMs = 200;
  ASSERT_TRUE(sink.Open()) << sink.Failure();
  ASSERT_TRUE(sink.WaitUntilStarted()) << sink.Failure();
  auto waitFor = [&](bool running) {
    for (int i = 0; i < 100 && sink.DriverRunning() != running; ++i) Sleep(50);
    return sink.DriverRunning() == running;
  };
  EXPECT_TRUE(waitFor(false)) << "nothing ever sounded: stopped after the wait";
  EXPECT_EQ(sink.DriverStarts(), 1);
  sink.ShortMessage(0x7F4590);  // note on, A 440
  EXPECT_TRUE(sink.DriverRunning());
  EXPECT_EQ(sink.DriverStarts(), 2);
  sink.ShortMessage(0x7F4090);  // a second note
  sink.ShortMessage(0x004580);  // one of them ends
  Sleep(600);
  EXPECT_TRUE(sink.DriverRunning()) << "stopped while a note sounded";
  sink.ShortMessage(0x7F4080);  // the other ends too
  Sleep(100);
  EXPECT_TRUE(sink.DriverRunning()) << "stopped before the release had time to die away";
  EXPECT_TRUE(waitFor(false));
  sink.ShortMessage(0x7F4590);
  EXPECT_TRUE(sink.DriverRunning());
  sink.Reset();
  EXPECT_TRUE(waitFor(false)) << "a reset ends every note";
  EXPECT_EQ(sink.DriverStarts(), 3);
}

// A voice that sounds on after its note has ended, held by the sustain
// pedal, keeps the driver running however long the silence of the notes
// lasts; once the pedal is let go and the voice dies away, it stops.
TEST(FluidSynthSink, AVoiceHeldPastItsNoteKeepsTheDriverRunning) {
  if (platform::fluid::FindSoundFont().empty()) GTEST_SKIP() << "no General MIDI SoundFont installed";
  farsk_test::TempFolder folder;
  platform::FluidSynthSink sink("file", folder / "live.raw");
  sink.StopWhenSilent = true;
  sink.StopAfterMs = 200;
  ASSERT_TRUE(sink.Open()) << sink.Failure();
  ASSERT_TRUE(sink.WaitUntilStarted()) << sink.Failure();
  sink.ShortMessage(0x13C0);    // a church organ, which does not fade while held
  sink.ShortMessage(0x7F40B0);  // sustain pedal down
  sink.ShortMessage(0x7F4590);  // note on, A 440
  sink.ShortMessage(0x004580);  // and off: the pedal holds its voice
  Sleep(1000);
  EXPECT_TRUE(sink.DriverRunning()) << "stopped while a held voice sounded";
  sink.ShortMessage(0x0040B0);  // pedal up: the voice is released
  bool stopped = false;
  for (int i = 0; i < 100 && !stopped; ++i) {
    Sleep(50);
    stopped = !sink.DriverRunning();
  }
  EXPECT_TRUE(stopped) << "still running after the voice died away";
}

// The WAV renderer's reset ends the notes of every channel at that moment
// of the render: organ notes (which do not fade while held) on channels 0
// and 3 sound up to the reset and are silent once their release is over.
TEST(WavRenderer, AResetEndsTheNotesOfEveryChannel) {
  if (platform::fluid::FindSoundFont().empty()) GTEST_SKIP() << "no General MIDI SoundFont installed";
  farsk_test::TempFolder folder;
  uint64_t frame = 0;
  std::string error;
  platform::WavRenderer wav;
  ASSERT_TRUE(wav.Start(folder / "reset.wav", [&] { return frame; }, error)) << error;
  for (int channel : {0, 3}) wav.ShortMessage(0x13C0u | channel);  // church organ
  wav.ShortMessage(0x7F4593);  // A 440 on channel 3
  frame = 60;
  wav.ShortMessage(0x7F4090);  // E on channel 0 as well
  frame = 120;
  wav.Reset();
  ASSERT_TRUE(wav.Finish(240, error)) << error;
  const std::vector<uint8_t> bytes = platform::ReadWholeFile(folder / "reset.wav");
  ASSERT_GT(bytes.size(), 44u);
  std::vector<double> mono;
  for (size_t at = 44; at + 3 < bytes.size(); at += 4) {
    auto sample = [&](size_t i) { return static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8); };
    mono.push_back((sample(at) + sample(at + 2)) / 65536.0);
  }
  auto frames = [](int n) { return static_cast<size_t>(n) * platform::WavRenderer::SamplesPerFrame; };
  ASSERT_EQ(mono.size(), frames(240));
  const double one = audio::Rms(mono, frames(10), frames(55)), both = audio::Rms(mono, frames(70), frames(115));
  EXPECT_GT(one, 0.005) << "the note on channel 3 was not heard";
  EXPECT_GT(both, one) << "the note on channel 0 was not heard";
  EXPECT_LT(audio::Rms(mono, frames(200), frames(240)), one / 100) << "still sounding after the reset";
}

// Where the SoundFont is looked for, in a tree of empty files standing for
// a machine's folders: FluidSynth's own default first, then the usual
// places, sf3 files among them.
TEST(SoundFontSearch, TakesFluidSynthsDefaultFirstAndLooksInSf3) {
  farsk_test::TempFolder root;
  platform::fluid::SetSoundFontSearchRoot(root.Path());
  auto place = [&](const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(root / path).parent_path());
    farsk_test::WriteText(root / path, "");
    return std::filesystem::path(root / path).lexically_normal().string();
  };
  auto found = [] { return std::filesystem::path(platform::fluid::FindSoundFont()).lexically_normal().string(); };
  EXPECT_EQ(platform::fluid::FindSoundFont(), "");
  const std::string sf3 = place("usr/share/sounds/sf3/Some-GM.sf3");
  EXPECT_EQ(found(), sf3);
  const std::string sf2 = place("usr/share/sounds/sf2/Other.sf2");
  EXPECT_EQ(found(), sf2) << "the sf2 folder before the sf3 one";
  const std::string preferred = place("usr/share/sounds/sf2/default-GM.sf2");
  EXPECT_EQ(found(), preferred);
  // What this FluidSynth loads by default, under the same root.
  fluid_settings_t* settings = new_fluid_settings();
  char* own = nullptr;
  ASSERT_EQ(fluid_settings_dupstr(settings, "synth.default-soundfont", &own), FLUID_OK);
  const std::string ownPath = own ? own : "";
  fluid_free(own);
  delete_fluid_settings(settings);
  if (ownPath.empty() || ownPath[0] != '/') GTEST_SKIP() << "this FluidSynth names no default SoundFont";
  if (ownPath != "/usr/share/sounds/sf2/default-GM.sf2") {
    const std::string fluidDefault = place(ownPath.substr(1));
    EXPECT_EQ(found(), fluidDefault);
  }
  platform::fluid::SetSoundFontSearchRoot("");
}

}  // namespace
#endif
