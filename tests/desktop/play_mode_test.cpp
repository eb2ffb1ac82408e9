// The desktop program in a real X window under a private Xvfb, driven with
// xdotool: the plain start (no arguments) stays unthrottled and silent on
// the terminal; `farsk FILE` runs the cartridge at the console's rate while
// the process mostly sleeps, and ends with code 0; a held key stays held; a
// file that is not a cartridge gives a box naming it and a line on
// standard error.
#include "desktop_harness.h"

namespace desktop {
namespace {

class PlayMode : public ::testing::Test {
 protected:
  std::unique_ptr<Xvfb> X;
  std::unique_ptr<Farsk> Program;
  std::string Window;

  void SetUp() override {
    if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    ASSERT_TRUE(OnPath("xdotool")) << "xdotool is not installed (Debian package xdotool)";
    X = std::make_unique<Xvfb>();
    ASSERT_FALSE(X->Display().empty()) << "Xvfb did not start";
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

}  // namespace
}  // namespace desktop
