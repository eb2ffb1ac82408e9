// The desktop program's sound on a real sound server: a PulseAudio daemon
// of the test's own (a null sink, the native protocol on a socket in a
// private runtime folder) hears the A440 cartridge at 440 Hz; in play mode
// the program's stream is there only while something sounds; with no
// server and no ALSA device the program runs on and says once that sound
// is off and why.
#include "desktop_harness.h"
#include "platform/audio_measure.h"

namespace desktop {
namespace {

class PulseAudioDaemon {
 public:
  farsk_test::TempFolder Folder;
  std::string Socket = Folder / "native";
  std::unique_ptr<Process> Daemon;

  bool Start() {
    if (!OnPath("pulseaudio")) return false;
    farsk_test::WriteText(Folder / "farsk.pa",
                          "load-module module-null-sink sink_name=farsk_test\n"
                          "load-module module-native-protocol-unix socket=" + Socket + " auth-anonymous=1\n");
    std::map<std::string, std::string> env = {
        {"HOME", Folder.Path()}, {"XDG_RUNTIME_DIR", Folder.Path()}, {"XDG_CONFIG_HOME", Folder.Path()}};
    Daemon = std::make_unique<Process>(
        std::vector<std::string>{"pulseaudio", "-n", "-F", Folder / "farsk.pa", "--daemonize=no", "--exit-idle-time=-1",
                                 "--use-pid-file=no", "--log-target=stderr"},
        env, Folder / "daemon.out", Folder / "daemon.err");
    return WaitFor([&] { return fs::exists(Socket) || !Daemon->Running(); }, 10) && Daemon->Running();
  }
  std::string Why() const { return farsk_test::ReadText(Folder / "daemon.err"); }
  std::map<std::string, std::string> ClientEnv() const {
    return {{"PULSE_SERVER", "unix:" + Socket}, {"HOME", Folder.Path()}};
  }
  // The streams playing into the daemon's sink (parec's recording is not one).
  int PlayingStreams() const {
    std::string out = Folder / "inputs.txt";
    Process list({"pactl", "list", "short", "sink-inputs"}, ClientEnv(), out, Folder / "pactl.err");
    if (!list.Wait(10)) return -1;
    return static_cast<int>(Lines(farsk_test::ReadText(out)).size());
  }
};

// The sink's monitor as parec records it: 16-bit mono at 44.1 kHz.
std::vector<double> ReadMonitor(const std::string& raw) {
  std::vector<uint8_t> bytes = farsk_test::ReadBytes(raw);
  std::vector<double> samples;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) samples.push_back(static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8));
  return samples;
}

TEST(DesktopSound, ThePulseAudioServerHearsTheA440CartridgeAt440Hz) {
  PulseAudioDaemon pulse;
  if (!pulse.Start()) GTEST_SKIP() << "the PulseAudio daemon could not start: " << pulse.Why();
  ASSERT_TRUE(OnPath("parec")) << "parec is not installed (Debian package pulseaudio-utils)";
  Farsk program("");
  program.Env["PULSE_SERVER"] = "unix:" + pulse.Socket;
  std::string raw = program.Home / "monitor.raw";
  Process recorder({"parec", "-d", "farsk_test.monitor", "--format=s16le", "--rate=44100", "--channels=1", "--raw"},
                   {{"PULSE_SERVER", "unix:" + pulse.Socket}, {"HOME", pulse.Folder.Path()}}, raw,
                   program.Home / "parec.err");
  Sleep(0.5);
  // The cartridge is written for the plain program's voices.
  program.Start({"--realtime", "--spec-sound", program.Copy("square_a440.nes")});
  // The cartridge plays A for 150 frames (2.5 s at the console's rate).
  Sleep(4);
  program.Current().Stop();
  recorder.Stop();
  std::vector<double> samples = ReadMonitor(raw);
  const int rate = 44100;
  ASSERT_GT(samples.size(), static_cast<size_t>(rate)) << "parec recorded less than a second";
  size_t onset = 0;
  while (onset < samples.size() && std::abs(samples[onset]) < 300) ++onset;
  ASSERT_LT(onset + rate, samples.size()) << "no note reached the sink; stderr: " << program.Err();
  // The first second of the note, after its attack.
  double hz = audio::Fundamental(samples, onset + rate / 20, onset + rate, rate);
  std::printf("fundamental at the sink's monitor: %.2f Hz\n", hz);
  EXPECT_NEAR(hz, 440.0, 4.4);
  EXPECT_EQ(program.Err().find("sound is off"), std::string::npos) << program.Err();
}

// Console sound in play mode: the cartridge plays A for a second, is silent
// for five, then plays the A an octave up. While nothing sounds the
// program's stream to the server goes away (its audio driver is stopped),
// and the next note brings it back and is heard.
TEST(DesktopSound, PlayModeStopsItsStreamWhileSilentAndTheNextNoteIsHeard) {
  PulseAudioDaemon pulse;
  if (!pulse.Start()) GTEST_SKIP() << "the PulseAudio daemon could not start: " << pulse.Why();
  ASSERT_TRUE(OnPath("parec") && OnPath("pactl")) << "parec or pactl is not installed (Debian package pulseaudio-utils)";
  Farsk program("");
  program.Env["PULSE_SERVER"] = "unix:" + pulse.Socket;
  std::string raw = program.Home / "monitor.raw";
  Process recorder({"parec", "-d", "farsk_test.monitor", "--format=s16le", "--rate=44100", "--channels=1", "--raw"},
                   pulse.ClientEnv(), raw, program.Home / "parec.err");
  Sleep(0.5);
  program.Start({"--realtime", program.Copy("console_notes.nes")});
  ASSERT_TRUE(WaitFor([&] { return pulse.PlayingStreams() == 1; }, 10))
      << "no stream while the first note sounds; stderr: " << program.Err();
  // The first note ends after a second; two seconds of silence later the
  // stream goes.
  const auto playing = Clock::now();
  ASSERT_TRUE(WaitFor([&] { return pulse.PlayingStreams() == 0; }, 6)) << "the stream stayed while nothing sounded";
  const double stoppedAfter = std::chrono::duration<double>(Clock::now() - playing).count();
  EXPECT_GT(stoppedAfter, 1.5) << "stopped while the note still sounded or right after it";
  ASSERT_TRUE(WaitFor([&] { return pulse.PlayingStreams() == 1; }, 8)) << "the next note brought no stream back";
  Sleep(1.5);
  EXPECT_TRUE(program.Current().Running());
  program.Current().Stop();
  recorder.Stop();
  std::vector<double> samples = ReadMonitor(raw);
  const int rate = 44100;
  // The last loud second of the recording is the second note.
  size_t end = samples.size();
  while (end > 0 && std::abs(samples[end - 1]) < 300) --end;
  ASSERT_GT(end, static_cast<size_t>(rate)) << "nothing was heard";
  const double hz = audio::Fundamental(samples, end - rate * 8 / 10, end - rate / 10, rate);
  std::printf("the note after the silence: %.2f Hz\n", hz);
  EXPECT_NEAR(hz, 880.0, 8.8);
  EXPECT_EQ(program.Err().find("sound is off"), std::string::npos) << program.Err();
}

TEST(DesktopSound, WithoutAnyOutputTheGameRunsOnAndOneLineSaysWhy) {
  Farsk program("");
  program.Start({"--realtime", program.Copy("square_a440.nes")});
  ASSERT_TRUE(WaitFor([&] { return program.Err().find("sound is off") != std::string::npos; }, 15))
      << "stderr: " << program.Err();
  Sleep(1);
  EXPECT_TRUE(program.Current().Running()) << "the program ended";
  int lines = 0;
  std::string line;
  for (const std::string& l : Lines(program.Err())) {
    if (l.rfind("farsk: ", 0) == 0) ++lines, line = l;
  }
  EXPECT_EQ(lines, 1) << program.Err();
  // PulseAudio first, then ALSA, each with its answer.
  EXPECT_EQ(line.rfind("farsk: sound is off: no audio output could be opened (PulseAudio: ", 0), 0u) << line;
  EXPECT_NE(line.find("; ALSA: "), std::string::npos) << line;
}

}  // namespace
}  // namespace desktop
