// The desktop program in a real X window under a private Xvfb, driven with
// xdotool: the plain start (no arguments) stays unthrottled and silent on
// the terminal; `farsk FILE` runs the cartridge at the console's rate while
// the process mostly sleeps, and ends with code 0; a held key stays held; a
// file that is not a cartridge gives a box naming it and a line on
// standard error.
#include <cstring>

#include "desktop_harness.h"
#include "platform/smf_reader.h"

namespace desktop {
namespace {

// A desktop of 1280 x 1024 with a window manager, as a player has one.
class PlayMode : public ::testing::Test {
 protected:
  std::unique_ptr<Xvfb> X;
  std::unique_ptr<WindowManager> Manager;
  std::unique_ptr<Farsk> Program;
  std::string Window;

  void SetUp() override {
    if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    for (const char* tool : {"xdotool", "openbox", "ffmpeg", "xwininfo", "xprop"}) {
      ASSERT_TRUE(OnPath(tool)) << tool << " is not installed (./build.sh installs it)";
    }
    X = std::make_unique<Xvfb>("1280x1024x24");
    ASSERT_FALSE(X->Display().empty()) << "Xvfb did not start";
    Manager = std::make_unique<WindowManager>(X->Display());
    ASSERT_TRUE(Manager->Ready()) << "openbox did not start";
    Program = std::make_unique<Farsk>(X->Display());
  }
  void TearDown() override {
    if (Program) Program->Current().Stop();
  }

  std::string Xdo(const std::string& command) { return Shell(X->Display(), "xdotool " + command); }
  void Key(const std::string& keys) {
    Xdo("windowfocus --sync " + Window);
    Xdo("key " + keys);
  }
  void StartAndFindWindow(const std::vector<std::string>& args, const std::string& title = "Farsk") {
    Program->Start(args);
    Window = FindWindow(X->Display(), title);
    ASSERT_FALSE(Window.empty()) << "no window titled " << title << " appeared; stderr: " << Program->Err();
    Xdo("windowfocus --sync " + Window);
  }
  // Saves the state with F6 and reads the probe's frame count from it
  // (work RAM comes first in the state file).
  uint32_t FramesThroughStateSave() {
    const std::string state = Program->Home / "probe.st";
    fs::remove(state);
    Key("F6");
    EXPECT_TRUE(WaitFor([&] { return fs::exists(state); }, 5)) << "F6 wrote no state file";
    return Counter(farsk_test::ReadBytes(state), 0x10, 3);
  }
  // Closes the window as its close box does; the exit code.
  int Close() {
    EXPECT_EQ(std::system(("DISPLAY=" + X->Display() + " " + FARSK_XCLOSE + " " + Window).c_str()), 0);
    std::optional<int> code = Program->Current().Wait(15);
    EXPECT_TRUE(code) << "the program did not end after its window was closed";
    return code.value_or(-1);
  }
};

TEST_F(PlayMode, PlainStartIsUnthrottledAndPrintsNothing) {
  std::string probe = Program->Copy("probe.nes");
  StartAndFindWindow({});
  // File > Load Rom, and the path typed into the file dialog.
  Xdo("mousemove --window " + Window + " 15 10 click 1");
  Sleep(0.5);
  Key("Down Return");
  std::string dialog = FindWindow(X->Display(), "Load Nes Rom");
  ASSERT_FALSE(dialog.empty()) << "Load Rom showed no file dialog";
  Xdo("windowfocus --sync " + dialog);
  Xdo("type --delay 5 '" + probe + "'");
  Xdo("key Return");
  ASSERT_TRUE(WaitFor([&] { return FindWindow(X->Display(), "Load Nes Rom", 0.2).empty(); }, 10));
  Sleep(1);
  uint32_t first = FramesThroughStateSave();
  auto begin = Clock::now();
  Sleep(2);
  uint32_t second = FramesThroughStateSave();
  double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
  double rate = (second - first) / seconds;
  std::printf("plain start: %.0f frames per second\n", rate);
  // Unpaced: far beyond the console's 60 frames per second.
  EXPECT_GT(rate, 600.0);
  EXPECT_EQ(Close(), 1);
  EXPECT_EQ(Program->Out(), "");
  EXPECT_EQ(Program->Err(), "") << "the plain start printed something, although no sound could be opened";
}

TEST_F(PlayMode, AFileAloneRunsAtTheConsolesRateWhileTheProcessSleeps) {
  std::string probe = Program->Copy("probe.nes");
  StartAndFindWindow({probe}, "probe - Farsk");
  Sleep(2);  // past start-up
  uint32_t first = FramesThroughStateSave();
  auto begin = Clock::now();
  double cpuBegin = Program->Current().CpuSeconds();
  Sleep(20);
  uint32_t second = FramesThroughStateSave();
  double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
  double cpu = Program->Current().CpuSeconds() - cpuBegin;
  double rate = (second - first) / seconds;
  std::printf("play mode: %u frames in %.3f s = %.3f frames per second; %.2f s CPU = %.1f %% of a core\n",
              second - first, seconds, rate, cpu, 100 * cpu / seconds);
  RecordProperty("frames_per_second", std::to_string(rate));
  RecordProperty("cpu_share", std::to_string(cpu / seconds));
  EXPECT_NEAR(rate, 60.0988, 1.0);
  EXPECT_LT(cpu / seconds, 0.2) << "well under half a core";
  EXPECT_EQ(Close(), 0) << "a normal close of play mode";
}

TEST_F(PlayMode, RealtimeIsStillAcceptedAndTheSameAsPlayMode) {
  std::string probe = Program->Copy("probe.nes");
  StartAndFindWindow({"--realtime", probe}, "probe - Farsk");
  Sleep(1);
  uint32_t first = FramesThroughStateSave();
  auto begin = Clock::now();
  Sleep(3);
  uint32_t second = FramesThroughStateSave();
  double rate = (second - first) / std::chrono::duration<double>(Clock::now() - begin).count();
  EXPECT_NEAR(rate, 60.0988, 3.0);
  EXPECT_EQ(Close(), 0);
}

// Enter (Start) held for 20 s: the cartridge counts the frames on which
// Start went down and came up, in its battery RAM. In play mode, and in
// the plain program (unpaced) that --spec starts with the file.
class HeldKey : public PlayMode, public ::testing::WithParamInterface<bool> {};

TEST_P(HeldKey, EnterHeldForTwentySecondsIsOnePressAndOneRelease) {
  std::string probe = Program->Copy("probe.nes");
  const bool play = GetParam();
  std::vector<std::string> args = {probe};
  if (!play) args.insert(args.begin(), "--spec");
  StartAndFindWindow(args, play ? "probe - Farsk" : "Farsk");
  Sleep(1);
  Xdo("keydown Return");
  Sleep(20);
  Xdo("keyup Return");
  Sleep(0.5);
  EXPECT_EQ(Close(), play ? 0 : 1);
  std::vector<uint8_t> battery = farsk_test::ReadBytes(Program->Home / "probe.sav");
  ASSERT_EQ(battery.size(), 32768u) << "no battery file written at close";
  EXPECT_GT(Counter(battery, 4, 3), 1000u) << "the cartridge ran for the 20 s";
  EXPECT_EQ(Counter(battery, 0, 2), 1u) << "Start presses";
  EXPECT_EQ(Counter(battery, 2, 2), 1u) << "Start releases";
}

INSTANTIATE_TEST_SUITE_P(Modes, HeldKey, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "PlayMode" : "Spec"; });

TEST_F(PlayMode, AFileThatIsNotACartridgeGivesABoxNamingItAndALine) {
  const std::string notes = Program->Home / "notes.nes";
  farsk_test::WriteText(notes, "not a cartridge\n");
  StartAndFindWindow({notes});
  std::string box = FindWindow(X->Display(), "Error");
  ASSERT_FALSE(box.empty()) << "no Error box";
  const std::string reason = "Unknown file format (not an iNES cartridge)";
  // The line comes before the box is confirmed (the box's own text is
  // looked at by the tests that run the front end in-process).
  EXPECT_TRUE(WaitFor([&] { return !Program->Err().empty(); }, 5));
  EXPECT_EQ(Program->Err(), "farsk: " + notes + ": " + reason + "\n");
  Xdo("windowfocus --sync " + box);
  Xdo("key Return");
  ASSERT_TRUE(WaitFor([&] { return FindWindow(X->Display(), "Error", 0.2).empty(); }, 10)) << "the box stayed";
  EXPECT_TRUE(FindWindow(X->Display(), "Error", 1).empty()) << "a second box followed";
  // The program goes on, idle, and ends as usual.
  EXPECT_TRUE(Program->Current().Running());
  EXPECT_EQ(Close(), 0);
}

// The picture a window shows: where the frame buffer's 256 x 240, scaled
// by `scale`, stands in a grab of it (every pixel equal), or (-1, -1).
std::pair<int, int> FindPicture(const Picture& shown, const Picture& expected) {
  for (int dy = 0; dy + expected.Height <= shown.Height; ++dy) {
    for (int dx = 0; dx + expected.Width <= shown.Width; ++dx) {
      bool same = true;
      for (int y = 0; same && y < expected.Height; ++y) {
        same = std::memcmp(&shown.Rgb[(static_cast<size_t>(y + dy) * shown.Width + dx) * 3],
                           &expected.Rgb[static_cast<size_t>(y) * expected.Width * 3],
                           static_cast<size_t>(expected.Width) * 3) == 0;
      }
      if (same) return {dx, dy};
    }
  }
  return {-1, -1};
}

// How many grabbed frames differ from the one before them, per second of
// grabs.
double ChangesPerSecond(const std::vector<Picture>& frames, int rate = 60) {
  int changes = 0;
  for (size_t i = 1; i < frames.size(); ++i) changes += frames[i].Rgb != frames[i - 1].Rgb;
  return frames.size() < 2 ? 0 : changes * static_cast<double>(rate) / static_cast<double>(frames.size() - 1);
}

// Play mode shows every frame: a grab at 60 a second of a cartridge whose
// picture changes every frame sees a change in nearly every grab. The
// plain program, paced with --spec --realtime, shows one frame in three,
// in its fixed window.
TEST_F(PlayMode, EveryFrameIsShownInPlayModeAndOneInThreeInThePlainProgram) {
  std::string cartridge = Program->Copy("every_frame.nes");
  StartAndFindWindow({cartridge}, "every_frame - Farsk");
  Sleep(2);
  Geometry g = WindowGeometry(X->Display(), Window);
  // A part of the picture, well inside it.
  std::vector<Picture> frames = Grab(X->Display(), g.X + g.Width / 2 - 48, g.Y + g.Height / 2 - 48, 96, 96, 5,
                                     Program->Home.Path());
  ASSERT_GE(frames.size(), 200u) << farsk_test::ReadText(Program->Home / "ffmpeg.log");
  double play = ChangesPerSecond(frames);
  EXPECT_EQ(Close(), 0);

  StartAndFindWindow({"--spec", "--realtime", cartridge}, "Farsk");
  Sleep(2);
  Geometry fixed = WindowGeometry(X->Display(), Window);
  Xdo("windowsize " + Window + " 700 600");
  Sleep(0.5);
  EXPECT_EQ(WindowGeometry(X->Display(), Window), fixed) << "the plain window keeps its size";
  frames = Grab(X->Display(), fixed.X + 10, fixed.Y + fixed.Height - 90, 64, 64, 5, Program->Home.Path());
  ASSERT_GE(frames.size(), 200u);
  double plain = ChangesPerSecond(frames);
  std::printf("picture changes a second at 60 grabs a second: play mode %.1f, plain program %.1f\n", play, plain);
  RecordProperty("play_mode_changes_per_second", std::to_string(play));
  RecordProperty("plain_changes_per_second", std::to_string(plain));
  EXPECT_GE(play, 55.0);
  EXPECT_NEAR(plain, 20.0, 3.0);
  EXPECT_EQ(Close(), 1);
}

// The first window shows the picture at 3x, exactly the frame buffer's
// 256 x 240 with each pixel a 3 x 3 block; F11 makes it fullscreen at the
// largest whole factor (4 on 1280 x 1024), centred on black, and F11 again
// puts the window back as it was.
TEST_F(PlayMode, ThePictureIsTheFrameBufferScaledExactlyAtThreeAndInFullscreen) {
  std::string cartridge = Program->Copy("every_frame.nes");
  // The picture of the cartridge once Select has stopped its changes.
  const std::string bmp = Program->Home / "expected.bmp";
  std::string run = std::string(FARSK_RUN) + " '" + cartridge + "' --frames 60 --press 10-12:select --screenshot '" +
                    bmp + "' >/dev/null";
  ASSERT_EQ(std::system(run.c_str()), 0);
  const std::vector<uint8_t> expected = farsk_test::ReadBytes(bmp);

  StartAndFindWindow({cartridge}, "every_frame - Farsk");
  Sleep(1);
  Key("space");  // Select: the picture stands still
  Sleep(1);
  Geometry window = WindowGeometry(X->Display(), Window);
  EXPECT_GE(window.Width, 768);
  EXPECT_GE(window.Height, 720);
  std::vector<Picture> shot = Grab(X->Display(), window.X, window.Y, window.Width, window.Height, 0, Program->Home.Path());
  ASSERT_EQ(shot.size(), 1u) << farsk_test::ReadText(Program->Home / "ffmpeg.log");
  auto [x, y] = FindPicture(shot[0], ScaledBmp(expected, 256, 240, 3));
  EXPECT_GE(x, 0) << "the frame buffer scaled by 3 is not in the window";
  std::printf("window %dx%d at (%d, %d); 3x picture at (%d, %d) in it\n", window.Width, window.Height, window.X,
              window.Y, x, y);
  if (x >= 0) {
    EXPECT_EQ(x, (window.Width - 768) / 2) << "centred";
    EXPECT_GE(window.Height - y, 720) << "the picture area holds the whole picture";
  }

  Key("F11");
  ASSERT_TRUE(WaitFor([&] { return WindowGeometry(X->Display(), Window) == Geometry{0, 0, 1280, 1024}; }, 5))
      << "not fullscreen";
  Sleep(0.5);
  shot = Grab(X->Display(), 0, 0, 1280, 1024, 0, Program->Home.Path());
  ASSERT_EQ(shot.size(), 1u);
  Picture full = ScaledBmp(expected, 256, 240, 4);
  EXPECT_EQ(FindPicture(shot[0], full), std::make_pair(128, 32)) << "4x, centred";
  int notBlack = 0;
  for (int py = 0; py < 1024; ++py) {
    for (int px = 0; px < 1280; ++px) {
      const bool inside = px >= 128 && px < 128 + 1024 && py >= 32 && py < 32 + 960;
      notBlack += !inside && shot[0].At(px, py) != 0;
    }
  }
  EXPECT_EQ(notBlack, 0) << "black round the picture, no menu";

  Key("F11");
  EXPECT_TRUE(WaitFor([&] { return WindowGeometry(X->Display(), Window) == window; }, 5))
      << "back to the window's size and place";
  EXPECT_EQ(Close(), 0);
}

// --midi: the music heard, as a Standard MIDI File written when the program
// ends. The console cartridge plays A (key 69) for 60 frames first.
TEST_F(PlayMode, MidiRecordsTheMusicHeardIntoAFileAtExit) {
  const std::string file = Program->Home / "heard.mid";
  StartAndFindWindow({"--midi", file, Program->Copy("console_notes.nes")}, "console_notes - Farsk");
  Sleep(2.5);
  EXPECT_FALSE(fs::exists(file)) << "written before the end";
  EXPECT_EQ(Close(), 0);
  smf::File midi = smf::Read(farsk_test::ReadBytes(file));
  EXPECT_EQ(midi.Format, 0);
  std::vector<smf::Event> notes;
  for (const smf::Event& e : smf::ChannelEvents(midi)) {
    if ((e.Bytes[0] & 0xE0) == 0x80) notes.push_back(e);
  }
  ASSERT_EQ(notes.size(), 2u) << "one note on and its note off";
  EXPECT_EQ(notes[0].Bytes, std::vector<uint8_t>({0x90, 69, 127}));
  EXPECT_EQ(notes[1].Bytes, std::vector<uint8_t>({0x80, 69, 0}));
  // Ticks are frames: 60 of them between the two.
  EXPECT_NEAR(static_cast<double>(notes[1].Tick - notes[0].Tick), 60.0, 1.0);
  EXPECT_LT(notes[0].Tick, 5u) << "the file starts with the music";
  EXPECT_GE(midi.EndTick, notes[1].Tick);
}

}  // namespace
}  // namespace desktop
