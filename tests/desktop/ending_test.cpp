// How the desktop program ends when the session ends it: logout and
// shutdown (SIGTERM), a closed terminal (SIGHUP), Ctrl+C (SIGINT) and a
// display that goes away all take the close box's path, in the plain
// program and in play mode: the battery file with the game's bytes, the
// settings, the close box's exit code (1; 0 in play mode). In play mode a game killed outright (SIGKILL)
// keeps its battery RAM once that had been quiet for two seconds. The real
// program under a private Xvfb.
#include <csignal>

#include "desktop_harness.h"

namespace desktop {
namespace {

// Sends the signal to that process alone: a program already reaped has no
// id, and kill() with none would signal every process.
void Send(Process& process, int signal) {
  const pid_t pid = process.Pid();
  ASSERT_GT(pid, 0) << "the program has ended already";
  ASSERT_EQ(::kill(pid, signal), 0);
}

class Ending : public ::testing::Test {
 protected:
  std::unique_ptr<Xvfb> X;
  std::unique_ptr<Farsk> Program;

  void SetUp() override {
    if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    ASSERT_TRUE(OnPath("xdotool")) << "xdotool is not installed (Debian package xdotool)";
    X = std::make_unique<Xvfb>();
    ASSERT_FALSE(X->Display().empty()) << "Xvfb did not start";
  }
  void TearDown() override {
    if (Program) Program->Current().Stop();
  }
  std::string Xdo(const std::string& command) { return Shell(X->Display(), "xdotool " + command); }

  // A fresh program in a fresh home, running `cartridge` (copied in as
  // Game.nes): opened at start in play mode, through File > Load Rom and
  // its dialog in the plain program.
  void StartGame(const std::string& cartridge, bool playMode) {
    if (Program) Program->Current().Stop();
    Program = std::make_unique<Farsk>(X->Display());
    fs::copy_file(std::string(FARSK_CART_DIR) + "/" + cartridge, Program->Home / "Game.nes");
    const std::string game = Program->Home / "Game.nes";
    Program->Start(playMode ? std::vector<std::string>{game} : std::vector<std::string>{});
    const std::string title = playMode ? "Game - Farsk" : "Farsk";
    const std::string window = FindWindow(X->Display(), title);
    ASSERT_FALSE(window.empty()) << "no window titled " << title << " appeared; stderr: " << Program->Err();
    if (!playMode) {
      Xdo("windowfocus --sync " + window);
      Xdo("mousemove --window " + window + " 15 10 click 1");
      Sleep(0.5);
      Xdo("windowfocus --sync " + window);
      Xdo("key Down Return");
      const std::string dialog = FindWindow(X->Display(), "Load Nes Rom");
      ASSERT_FALSE(dialog.empty()) << "Load Rom showed no file dialog";
      Xdo("windowfocus --sync " + dialog);
      Xdo("type --delay 5 '" + game + "'");
      Xdo("key Return");
      ASSERT_TRUE(WaitFor([&] { return FindWindow(X->Display(), "Load Nes Rom", 0.2).empty(); }, 10));
    }
    Sleep(1);  // the game runs
  }
  std::vector<uint8_t> Battery() const { return farsk_test::ReadBytes(Program->Home / "Game.sav"); }
  std::string Settings() const { return farsk_test::ReadText(Program->Home / "config/Farsk.ini"); }
};

TEST_F(Ending, SignalsThatAskItToEndTakeTheCloseBoxsPathInBothModes) {
  const std::pair<int, const char*> signals[] = {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}};
  for (bool playMode : {false, true}) {
    for (const auto& [signal, name] : signals) {
      SCOPED_TRACE(std::string(name) + (playMode ? ", play mode" : ", plain program"));
      // The game writes its battery RAM all the time: only the end of the
      // program can have written the battery file.
      StartGame("busy_battery.nes", playMode);
      if (HasFatalFailure()) return;
      ASSERT_FALSE(fs::exists(Program->Home / "Game.sav"));
      Send(Program->Current(), signal);
      std::optional<int> code = Program->Current().Wait(15);
      ASSERT_TRUE(code) << "the program did not end";
      EXPECT_EQ(*code, playMode ? 0 : 1) << "ended as by the close box; stderr: " << Program->Err();
      const std::vector<uint8_t> ram = Battery();
      ASSERT_EQ(ram.size(), 32768u) << "no battery file";
      EXPECT_EQ(ram[0], 1) << "the start the game counted";
      EXPECT_NE(ram[1] | ram[2], 0) << "the game's count";
      EXPECT_NE(Settings().find("FrameRate=0\n"), std::string::npos) << "the settings were not written";
    }
  }
}

// With no cartridge the program sleeps until an event comes: the signal
// wakes it.
TEST_F(Ending, ASignalEndsAProgramThatWaitsWithNoGame) {
  Program = std::make_unique<Farsk>(X->Display());
  Program->Start({});
  ASSERT_FALSE(FindWindow(X->Display(), "Farsk").empty()) << "no window titled Farsk appeared";
  Sleep(1);
  Send(Program->Current(), SIGTERM);
  std::optional<int> code = Program->Current().Wait(15);
  ASSERT_TRUE(code) << "the program did not end";
  EXPECT_EQ(*code, 1);
  EXPECT_NE(Settings().find("FrameRate=0\n"), std::string::npos) << "the settings were not written";
}

// A signal ignored when the program starts stays ignored: under nohup a
// closed terminal (SIGHUP) does not end the game; SIGTERM still does.
TEST_F(Ending, AHangupIgnoredAtStartStaysIgnored) {
  Farsk home(X->Display());
  fs::copy_file(std::string(FARSK_CART_DIR) + "/busy_battery.nes", home.Home / "Game.nes");
  Process nohup({"nohup", FARSK_DESKTOP, home.Home / "Game.nes"}, home.Env, home.Home / "stdout.txt",
                home.Home / "stderr.txt");
  ASSERT_FALSE(FindWindow(X->Display(), "Game - Farsk").empty()) << "no window titled Game - Farsk appeared";
  Sleep(1);
  Send(nohup, SIGHUP);
  Sleep(1);
  EXPECT_TRUE(nohup.Running()) << "SIGHUP ended the program under nohup";
  Send(nohup, SIGTERM);
  std::optional<int> code = nohup.Wait(15);
  ASSERT_TRUE(code) << "the program did not end";
  EXPECT_EQ(*code, 0) << "play mode's normal end";
  EXPECT_EQ(farsk_test::ReadBytes(home.Home / "Game.sav").size(), 32768u);
}

// Qt ends the program itself when the X server goes away (exit code 1); the
// battery file and the settings are written on the way out all the same.
TEST_F(Ending, ALostDisplayStillWritesTheBatteryFileAndTheSettings) {
  StartGame("busy_battery.nes", true);
  ASSERT_FALSE(fs::exists(Program->Home / "Game.sav"));
  X->Stop();
  std::optional<int> code = Program->Current().Wait(15);
  ASSERT_TRUE(code) << "the program did not end";
  EXPECT_EQ(*code, 1);
  const std::vector<uint8_t> ram = Battery();
  ASSERT_EQ(ram.size(), 32768u) << "no battery file; stderr: " << Program->Err();
  EXPECT_EQ(ram[0], 1);
  EXPECT_NE(ram[1] | ram[2], 0);
  EXPECT_NE(Settings().find("FrameRate=0\n"), std::string::npos) << "the settings were not written";
}

// SIGKILL leaves no chance to write anything: in play mode the battery file
// is there all the same once the game's RAM had changed and then stayed
// the same for two seconds (frontend.nes counts its start and then leaves
// its battery RAM alone); a game that never stops writing it has none yet.
TEST_F(Ending, PlayModeKeepsTheRamOfAGameKilledOutrightOnceItWasQuiet) {
  StartGame("frontend.nes", true);
  Sleep(2.5);
  Send(Program->Current(), SIGKILL);
  Program->Current().Wait(15);
  std::vector<uint8_t> ram = Battery();
  ASSERT_EQ(ram.size(), 32768u) << "no battery file after the RAM was quiet";
  EXPECT_EQ(ram[0], 1);
  EXPECT_EQ(Settings().find("FrameRate="), std::string::npos) << "killed: the settings of the end are not written";

  StartGame("busy_battery.nes", true);
  Sleep(2.5);
  Send(Program->Current(), SIGKILL);
  Program->Current().Wait(15);
  EXPECT_FALSE(fs::exists(Program->Home / "Game.sav")) << "written while the game still changed it";
}

}  // namespace
}  // namespace desktop
