#include "input/state.h"
#include "main/settings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <filesystem>

#include "input/joypad.h"
#include "platform/window.h"
#include "temp_folder.h"

namespace {

using farsk_test::ReadText;
using farsk_test::TempFolder;
using farsk_test::WriteText;

// The settings file lives in a folder of the test's own: a developer's real
// settings are never read or written.
class Settings : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1); }
  std::string Ini() const { return config / "Farsk.ini"; }
  TempFolder config;
};

const char* const DefaultFile =
    "[Farsk]\n"
    "FrameRate=0\n"
    "Pad1 up=38\n"
    "Pad1 down=40\n"
    "Pad1 left=37\n"
    "Pad1 right=39\n"
    "Pad1 A=78\n"
    "Pad1 B=77\n"
    "Pad1 start=13\n"
    "Pad1 select=32\n"
    "Pad2 up=69\n"
    "Pad2 down=88\n"
    "Pad2 left=83\n"
    "Pad2 right=68\n"
    "Pad2 A=71\n"
    "Pad2 B=72\n"
    "Pad2 start=84\n"
    "Pad2 select=89\n"
    "Left=90\n"
    "Top=90\n"
    "[Debug]\n"
    "Left=350\n"
    "Top=90\n";

TEST_F(Settings, NoFileGivesTheDefaultsAndSavingWritesAllKeysInOrder) {
  for (auto& pad : input::PadKeys) {
    for (int& key : pad) key = 1;
  }
  front::LoadSettings();
  front::LoadKeyBindings();
  EXPECT_EQ(front::MainLeft, 90);
  EXPECT_EQ(front::MainTop, 90);
  EXPECT_EQ(front::DebugLeft, 350);
  EXPECT_EQ(front::DebugTop, 90);
  EXPECT_EQ(front::MainWidth, 260);
  EXPECT_EQ(front::MainHeight, 282);
  EXPECT_EQ(front::DebugWidth, 260);
  EXPECT_EQ(front::DebugHeight, 202);
  // By button, in the console's order: A, B, Select, Start, Up, Down, Left, Right.
  const int expected[2][8] = {{78, 77, 32, 13, 38, 40, 37, 39}, {71, 72, 89, 84, 69, 88, 83, 68}};
  for (int pad = 0; pad < 2; ++pad) {
    for (int button = 0; button < 8; ++button) EXPECT_EQ(input::PadKeys[pad][button], expected[pad][button]) << pad << "/" << button;
  }
  front::SaveSettings();
  EXPECT_EQ(ReadText(Ini()), DefaultFile);
}

TEST_F(Settings, ValuesAreDecimalOrHexadecimalAndAnythingElseIsTheDefault) {
  struct Case {
    const char* text;
    int expected;
  };
  const Case cases[] = {
      {"0x41", 65}, {"0X41", 65}, {"$41", 65},  {"65", 65},       {"abc", 78},  {"", 78},
      {"0x", 78},   {"$", 78},    {"65a", 78},  {"0x4G", 78},     {"-12", -12}, {"- 12", 78},
      {"2147483647", 2147483647}, {"2147483648", 78}, {"-2147483648", INT_MIN}, {"0x123456789", 78},
      {"+12", 12},  {"-$10", -16},
  };
  for (const Case& c : cases) {
    WriteText(Ini(), std::string("[Farsk]\nPad1 A=") + c.text + "\n");
    front::LoadKeyBindings();
    EXPECT_EQ(input::PadKeys[0][input::ButtonA], c.expected) << '"' << c.text << '"';
    EXPECT_EQ(input::PadKeys[0][input::ButtonB], 77) << "a neighbouring key kept its default";
  }
}

TEST_F(Settings, TheDebugWindowDefaultsToTheRightOfTheMainWindow) {
  WriteText(Ini(), "[Farsk]\nLeft=100\nTop=-40\n");
  front::LoadSettings();
  EXPECT_EQ(front::MainLeft, 100);
  EXPECT_EQ(front::DebugLeft, 360);
  EXPECT_EQ(front::DebugTop, -40);

  // A position at the end of the integer range cannot overflow.
  WriteText(Ini(), "[Farsk]\nLeft=2147483647\n");
  front::LoadSettings();
  EXPECT_EQ(front::MainLeft, INT_MAX);
  EXPECT_EQ(front::DebugLeft, INT_MIN + 259);
}

TEST_F(Settings, NegativePositionsRoundTrip) {
  front::LoadSettings();
  front::MainLeft = -120;
  front::MainTop = -3;
  front::DebugLeft = -2000;
  front::DebugTop = 0;
  front::SaveSettings();
  front::MainLeft = front::MainTop = front::DebugLeft = front::DebugTop = 7;
  front::LoadSettings();
  EXPECT_EQ(front::MainLeft, -120);
  EXPECT_EQ(front::MainTop, -3);
  EXPECT_EQ(front::DebugLeft, -2000);
  EXPECT_EQ(front::DebugTop, 0);
}

TEST_F(Settings, SavingKeepsCommentsAndUnknownKeysAndAlwaysWritesFrameRateZero) {
  WriteText(Ini(),
            "; my bindings\n"
            "[farsk]\n"
            "FrameRate=60\n"
            "pad1 a=0x41\n"
            "Volume=11\n"
            "\n"
            "[Extra]\n"
            "Left=5\n"
            "[DEBUG]\n"
            "top=$10\n");
  front::LoadSettings();
  front::LoadKeyBindings();
  EXPECT_EQ(input::PadKeys[0][input::ButtonA], 65);
  EXPECT_EQ(front::DebugLeft, 350) << "the [Extra] section's Left is not the debug window's";
  EXPECT_EQ(front::DebugTop, 16);
  front::SaveSettings();
  EXPECT_EQ(ReadText(Ini()),
            "; my bindings\n"
            "[farsk]\n"
            "FrameRate=0\n"
            "pad1 a=65\n"
            "Volume=11\n"
            "Pad1 up=38\n"
            "Pad1 down=40\n"
            "Pad1 left=37\n"
            "Pad1 right=39\n"
            "Pad1 B=77\n"
            "Pad1 start=13\n"
            "Pad1 select=32\n"
            "Pad2 up=69\n"
            "Pad2 down=88\n"
            "Pad2 left=83\n"
            "Pad2 right=68\n"
            "Pad2 A=71\n"
            "Pad2 B=72\n"
            "Pad2 start=84\n"
            "Pad2 select=89\n"
            "Left=90\n"
            "Top=90\n"
            "\n"
            "[Extra]\n"
            "Left=5\n"
            "[DEBUG]\n"
            "top=16\n"
            "Left=350\n");
}

TEST_F(Settings, KeyCodesOutsideTheKeyTableReadAsReleased) {
  WriteText(Ini(), "[Farsk]\nPad1 up=-1\nPad1 down=256\nPad1 left=100000\nPad1 right=-2147483648\nPad1 A=0xFFFFFFFF\n");
  front::LoadKeyBindings();
  for (int key = 0; key < 256; ++key) platform::SetKeyDown(key, true);
  input::PollJoypads();
  // Console bit order: A, B, Select, Start, Up, Down, Left, Right; only the
  // buttons bound to real keys are down.
  EXPECT_EQ(input::PadState[0], 0x0E);
  EXPECT_EQ(input::PadKeys[0][input::ButtonA], -1);
}


// The settings at the end are one replacement of the file: a program killed
// while it writes them leaves the old file or the new one, never a mix of
// old and new keys. The folder is watched for the temporary files made in
// it, one for each replacement (each has a name of its own; renames to the
// same name would be told of as one).
TEST_F(Settings, SavingReplacesTheFileOnce) {
  WriteText(Ini(), "[Farsk]\nLeft=1\n");
  front::LoadSettings();
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, config.Path().c_str(), IN_CREATE), 0);
  front::SaveSettings();
  int replacements = 0;
  alignas(inotify_event) char events[16384];
  for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;) {
    for (char* at = events; at < events + n;) {
      auto* event = reinterpret_cast<inotify_event*>(at);
      const std::string name = event->len ? event->name : "";
      if (name.rfind("Farsk.ini.", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".tmp") ++replacements;
      at += sizeof(inotify_event) + event->len;
    }
  }
  ::close(watch);
  EXPECT_EQ(replacements, 1);
  const std::string text = ReadText(Ini());
  EXPECT_EQ(std::count(text.begin(), text.end(), '='), 21) << text;
  EXPECT_EQ(text.rfind("[Farsk]\nLeft=1\nFrameRate=0\nPad1 up=38\n", 0), 0u) << text;
  EXPECT_NE(text.find("Top=90\n[Debug]\nLeft=261\nTop=90\n"), std::string::npos) << text;
}

// Another program holds the settings folder's lock and does not let go
// (hung while writing): the settings are written all the same once about
// two seconds have passed, not two seconds for each key.
TEST_F(Settings, AnotherProgramHoldingTheLockDelaysSavingByAboutTwoSecondsInAll) {
  front::LoadSettings();
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  std::fflush(nullptr);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    int fd = ::open(config.Path().c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) std::_Exit(1);
    char byte = 'r';
    if (::write(ready[1], &byte, 1) != 1) std::_Exit(1);
    ::sleep(60);
    std::_Exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  ::close(ready[1]);
  const auto start = std::chrono::steady_clock::now();
  front::SaveSettings();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (holder > 0) ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  EXPECT_LT(seconds, 4.0) << "the end waited for each key";
  EXPECT_EQ(ReadText(Ini()), DefaultFile);
}

// A relative HOME names a folder from where the program started: opening
// a cartridge moves the current folder to the cartridge's, and the settings
// must not follow it there.
TEST_F(Settings, ARelativeHomeIsTakenFromTheFolderTheProgramStartedIn) {
  TempFolder start, cartridges;
  const std::string here = std::filesystem::current_path().string();
  std::filesystem::current_path(start.Path());
  ::unsetenv("XDG_CONFIG_HOME");
  ::setenv("HOME", "me", 1);
  front::LoadSettings();
  std::filesystem::current_path(cartridges.Path());  // as "Load Rom" does
  front::SaveSettings();
  std::filesystem::current_path(here);
  EXPECT_EQ(ReadText(start / "me/.config/Farsk.ini"), DefaultFile);
  EXPECT_EQ(farsk_test::FileNames(cartridges.Path()), std::vector<std::string>{});
}

}  // namespace
