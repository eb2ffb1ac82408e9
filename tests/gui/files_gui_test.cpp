// The desktop program and the files it keeps, in folders a user may have:
// a save it cannot read, saves it may not write, saves reached through
// links, a FIFO or a folder where a file should be, two programs ending at
// once, a battery file that cannot be written when the program ends. Each
// program runs in a child process; the files are compared before and after
// (bytes, mode, owner, inode).
#include <sys/stat.h>
#include <sys/wait.h>

#include <QMessageBox>
#include <cstring>
#include <fstream>

#include "../as_user.h"
#include "../file_state.h"
#include "../robust/fault_folders.h"
#include "gui_harness.h"
#include "platform/files.h"
#include "nes/machine.h"
#include "nes/rom.h"

namespace gui {
namespace {

using farsk_test::FileState;
using farsk_test::StateOf;

constexpr unsigned HangSeconds = 60;

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes, mode_t mode) {
  { std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())); }
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// A battery file from an earlier session: the fixture counts its starts in
// byte 0.
std::vector<uint8_t> OldBattery() {
  std::vector<uint8_t> ram(32768);
  for (size_t i = 0; i < ram.size(); ++i) ram[i] = static_cast<uint8_t>(i * 7 + 3);
  ram[0] = 5;
  return ram;
}
std::vector<uint8_t> OldState() {
  std::vector<uint8_t> state(3 * 32768);
  for (size_t i = 0; i < state.size(); ++i) state[i] = static_cast<uint8_t>(i * 5 + 1);
  return state;
}
const std::string OldSettings = "; my settings\n[Farsk]\nLeft=120\nTop=40\n";

void Chown(const std::string& path, uid_t uid, gid_t gid) { ASSERT_EQ(::lchown(path.c_str(), uid, gid), 0) << path; }

// The ordinary user the middle part of a test runs as.
void OrdinaryUser(uid_t& uid, gid_t& gid) { farsk_test::WhyNoOrdinaryUser(uid, gid); }

void WriteFacts(const std::string& path) {
  std::ofstream(path) << nes::CartridgeLoaded() << " " << nes::CartridgeReady() << " " << int(nes::Running);
}

// A battery file that exists but cannot be read (mode 000; another user's,
// as after a game once run under sudo), or a cartridge file whose read
// fails after its header: the cartridge is not started, the "Error" box
// names the file, and whatever ends it afterwards ("Free Rom", "Exit", the
// close box, "Load Rom" of another cartridge) leaves the old save as it was.
TEST(SavedGames, ASaveThatCouldNotBeReadIsNeverWritten) {
  enum class Why { ModeZero, OtherUser, CartridgeReadFails };
  enum class End { FreeRom, Exit, CloseBox, LoadRom };
  struct Case {
    Why Reason;
    End Ending;
    std::string Name;
  };
  std::vector<Case> cases;
  const std::pair<Why, const char*> whys[] = {{Why::ModeZero, "Game.sav of mode 000"},
                                              {Why::OtherUser, "Game.sav of another user, mode 600"},
                                              {Why::CartridgeReadFails, "a read error after the cartridge's header"}};
  const std::pair<End, const char*> ends[] = {
      {End::FreeRom, "Free Rom"}, {End::Exit, "Exit"}, {End::CloseBox, "close box"}, {End::LoadRom, "Load Rom"}};
  for (const auto& [why, whyName] : whys) {
    for (const auto& [end, endName] : ends) cases.push_back({why, end, std::string(whyName) + ", then " + endName});
  }
  auto dirOf = [](const std::string& folder, size_t i) { return folder + std::to_string(i) + "/"; };
  auto romOf = [](const Case& c) { return c.Reason == Why::CartridgeReadFails ? "Broken.nes" : "Game.nes"; };
  auto saveOf = [](const Case& c) { return c.Reason == Why::CartridgeReadFails ? "Broken.sav" : "Game.sav"; };
  std::vector<FileState> before(cases.size());

  auto prepare = [&](const std::string& folder) {
    uid_t uid = 0;
    gid_t gid = 0;
    OrdinaryUser(uid, gid);
    for (size_t i = 0; i < cases.size(); ++i) {
      const Case& c = cases[i];
      // Another user's file can only be made by root.
      if (c.Reason == Why::OtherUser && ::geteuid() != 0) continue;
      std::string dir = dirOf(folder, i);
      fs::create_directories(dir + "other");
      fs::copy_file(Cartridge("frontend.nes"), dir + romOf(c));
      fs::copy_file(Cartridge("frontend.nes"), dir + "other/Other.nes");
      WriteBytes(dir + saveOf(c), OldBattery(), c.Reason == Why::ModeZero ? 0 : c.Reason == Why::OtherUser ? 0600 : 0644);
      for (const char* p : {"", "other", "other/Other.nes"}) Chown(dir + p, uid, gid);
      Chown(dir + romOf(c), uid, gid);
      if (c.Reason != Why::OtherUser) Chown(dir + saveOf(c), uid, gid);
      before[i] = StateOf(dir + saveOf(c));
    }
  };
  auto act = [&](const std::string& folder) {
    for (size_t i = 0; i < cases.size(); ++i) {
      const Case& c = cases[i];
      std::string dir = dirOf(folder, i);
      if (!fs::exists(dir)) continue;
      TempHome home;
      int code = InChild(
          [&] {
            RecordBoxes(dir + "boxes");
            FrameScript none({});
            OpenThroughMenu(dir + romOf(c), none);
            WriteFacts(dir + "facts");
            if (c.Ending == End::FreeRom) {
              Action(front::CmdFreeRom)->trigger();
              Idle();
            } else if (c.Ending == End::LoadRom) {
              FrameScript two(Frames(2));
              OpenThroughMenu(dir + "other/Other.nes", two);
            } else if (c.Ending == End::CloseBox) {
              MainWidget()->close();
              front::MainLoop();
            }
            Action(front::CmdExit)->trigger();
            front::MainLoop();
          },
          HangSeconds);
      EXPECT_EQ(code, 1) << c.Name;
    }
  };
  auto check = [&](const std::string& folder) {
    for (size_t i = 0; i < cases.size(); ++i) {
      const Case& c = cases[i];
      SCOPED_TRACE(c.Name);
      std::string dir = dirOf(folder, i);
      if (!fs::exists(dir)) {
        std::cout << "not tried (needs root to make another user's file): " << c.Name << "\n";
        continue;
      }
      EXPECT_EQ(StateOf(dir + saveOf(c)), before[i]) << "the old save was touched";
      std::string reason = std::strerror(c.Reason == Why::CartridgeReadFails ? EIO : EACCES);
      std::string failed = c.Reason == Why::CartridgeReadFails ? romOf(c) : saveOf(c);
      EXPECT_EQ(Lines(dir + "boxes"), std::vector<std::string>{"Error: " + dir + failed + ": " + reason});
      // Loaded but not started; a cartridge whose file could not be read is
      // not loaded at all.
      EXPECT_EQ(farsk_test::ReadText(dir + "facts"), c.Reason == Why::CartridgeReadFails ? "0 0 0" : "1 0 0");
      if (c.Ending == End::LoadRom) {
        EXPECT_EQ(StateOf(dir + "other/Other.sav").Bytes.size(), 32768u) << "the other cartridge's battery file";
      }
    }
  };
  farsk_test::RunAsOrdinaryUser(prepare, act, check,
                                {std::string("LD_PRELOAD=") + FARSK_FAIL_READ_LIBRARY, "FARSK_FAIL_READ=16:Broken.nes",
                                 "ASAN_OPTIONS=verify_asan_link_order=0"});
}

// Saves the user protects against writing, keeps through links, or keeps
// private: the state file (F6), the battery file and the settings file
// (both at "Exit") are refused with "Permission denied" and left as they
// were, or replaced where they lie, keeping the link and the mode.
TEST(SavedGames, ReplacingRespectsTheTargetsProtectionLinksAndMode) {
  enum class Kind { WriteProtected, Linked, Private };
  const std::pair<Kind, const char*> kinds[] = {
      {Kind::WriteProtected, "write-protected (mode 444)"}, {Kind::Linked, "links to files elsewhere (mode 640)"},
      {Kind::Private, "private (mode 600)"}};
  const char* const names[] = {"Game.st", "Game.sav", "config/Farsk.ini"};
  auto dirOf = [](const std::string& folder, size_t k) { return folder + std::to_string(k) + "/"; };
  std::vector<std::vector<FileState>> before(std::size(kinds));

  auto prepare = [&](const std::string& folder) {
    uid_t uid = 0;
    gid_t gid = 0;
    OrdinaryUser(uid, gid);
    for (size_t k = 0; k < std::size(kinds); ++k) {
      Kind kind = kinds[k].first;
      std::string dir = dirOf(folder, k);
      fs::create_directories(dir + "config");
      fs::create_directories(dir + "kept");
      fs::copy_file(Cartridge("frontend.nes"), dir + "Game.nes");
      for (const char* name : names) {
        std::string file = kind == Kind::Linked ? dir + "kept/" + fs::path(name).filename().string() : dir + name;
        mode_t mode = kind == Kind::WriteProtected ? 0444 : kind == Kind::Linked ? 0640 : 0600;
        std::string n = name;
        if (n == "Game.st") WriteBytes(file, OldState(), mode);
        else if (n == "Game.sav") WriteBytes(file, OldBattery(), mode);
        else WriteBytes(file, std::vector<uint8_t>(OldSettings.begin(), OldSettings.end()), mode);
        Chown(file, uid, gid);
        if (kind == Kind::Linked) {
          fs::create_symlink(n == "config/Farsk.ini" ? "../kept/Farsk.ini" : "kept/" + n, dir + name);
          Chown(dir + name, uid, gid);
        }
        before[k].push_back(StateOf(dir + name));
      }
      for (const char* p : {"", "config", "kept", "Game.nes"}) Chown(dir + p, uid, gid);
    }
  };
  auto act = [&](const std::string& folder) {
    for (size_t k = 0; k < std::size(kinds); ++k) {
      std::string dir = dirOf(folder, k);
      TempHome home;
      ::setenv("XDG_CONFIG_HOME", (dir + "config").c_str(), 1);
      int code = InChild(
          [&] {
            RecordBoxes(dir + "boxes");
            FrameScript script(Frames(3) + std::vector<FrameScript::Step>{[] { Tap(Qt::Key_F6); }} + Frames(2) +
                               std::vector<FrameScript::Step>{[] { Action(front::CmdExit)->trigger(); }});
            OpenThroughMenu(dir + "Game.nes", script);
            std::_Exit(98);  // the program went on
          },
          HangSeconds);
      EXPECT_EQ(code, 1) << kinds[k].second;
    }
  };
  auto check = [&](const std::string& folder) {
    for (size_t k = 0; k < std::size(kinds); ++k) {
      Kind kind = kinds[k].first;
      SCOPED_TRACE(kinds[k].second);
      std::string dir = dirOf(folder, k);
      std::vector<std::string> boxes = Lines(dir + "boxes");
      if (kind == Kind::WriteProtected) {
        for (size_t n = 0; n < std::size(names); ++n) EXPECT_EQ(StateOf(dir + names[n]), before[k][n]) << names[n];
        std::vector<std::string> expected;
        for (const char* name : names) expected.push_back("Error: " + dir + name + ": " + std::strerror(EACCES));
        EXPECT_EQ(boxes, expected);
        continue;
      }
      EXPECT_TRUE(boxes.empty()) << boxes.front();
      for (size_t n = 0; n < std::size(names); ++n) {
        std::string name = names[n];
        FileState now = StateOf(dir + name);
        if (kind == Kind::Linked) {
          EXPECT_EQ(now, before[k][n]) << name << ": the link was replaced";
          now = StateOf(dir + "kept/" + fs::path(name).filename().string());
        }
        ASSERT_EQ(now.Kind, "file") << name;
        EXPECT_EQ(now.Mode, kind == Kind::Linked ? 0640u : 0600u) << name;
        EXPECT_NE(now.Inode, 0u);
        std::string text(now.Bytes.begin(), now.Bytes.end());
        if (name == "Game.st") {
          EXPECT_EQ(now.Bytes.size(), 3 * 32768u);
          EXPECT_NE(now.Bytes, OldState());
        } else if (name == "Game.sav") {
          ASSERT_EQ(now.Bytes.size(), 32768u);
          EXPECT_EQ(now.Bytes[0], 6) << "the start was not counted on from the old save";
        } else {
          EXPECT_EQ(text.rfind("; my settings\n[Farsk]\nLeft=", 0), 0u) << text;
          EXPECT_NE(text.find("FrameRate=0\n"), std::string::npos) << text;
        }
      }
    }
  };
  farsk_test::RunAsOrdinaryUser(prepare, act, check);
}

// A FIFO, a device or a folder where a file should be: refused at once with
// the "Error" box naming it ("not a regular file"); the program never
// waits in an open, starts even when the settings file is a FIFO, and the
// odd file stays as it was.
TEST(OddFiles, AreRefusedAtOnceAndLeftAsTheyAre) {
  enum class Act { LoadRom, LoadRomThenF9, Start };
  struct Case {
    const char* Name;
    const char* Odd;  // the odd file, in the home
    std::function<void(const std::string& path)> Make;
    Act Action;
    const char* Rom;    // the cartridge chosen in "Load Rom"
    const char* Facts;  // loaded, ready, running after the load
  };
  auto fifo = [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); };
  auto folder = [](const std::string& path) { fs::create_directory(path); };
  auto device = [](const std::string& path) { fs::create_symlink("/dev/zero", path); };
  const Case cases[] = {
      {"fifo.nes chosen in Load Rom", "roms/fifo.nes", fifo, Act::LoadRom, "roms/fifo.nes", "0 0 0"},
      {"a device chosen in Load Rom", "roms/zero.nes", device, Act::LoadRom, "roms/zero.nes", "0 0 0"},
      {"Game.sav a FIFO", "roms/Game.sav", fifo, Act::LoadRom, "roms/Game.nes", "1 0 0"},
      {"Game.sav a folder", "roms/Game.sav", folder, Act::LoadRom, "roms/Game.nes", "1 0 0"},
      {"Game.st a FIFO, F9 while running", "roms/Game.st", fifo, Act::LoadRomThenF9, "roms/Game.nes", "1 1 0"},
      {"Farsk.ini a FIFO", "config/Farsk.ini", fifo, Act::Start, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempHome home;
    const std::string root = home.Root.string() + "/";
    fs::create_directories(root + "roms");
    fs::copy_file(Cartridge("frontend.nes"), root + "roms/Game.nes");
    c.Make(root + c.Odd);
    const FileState before = StateOf(root + c.Odd);
    int code = InChild(
        [&] {
          RecordBoxes(root + "boxes");
          if (c.Action != Act::Start) {
            FrameScript script(c.Action == Act::LoadRomThenF9
                                   ? Frames(2) + std::vector<FrameScript::Step>{[] { Tap(Qt::Key_F9); }} + Frames(3)
                                   : Frames(3));
            OpenThroughMenu(root + c.Rom, script);
            if (!script.Finished() && c.Action == Act::LoadRomThenF9) std::_Exit(97);  // the game did not run on
            WriteFacts(root + "facts");
          } else {
            Idle();
            QPoint at = MainWidget()->frameGeometry().topLeft();
            std::ofstream(root + "facts") << at.x() << "," << at.y() << " " << MainWidget()->isVisible();
          }
          Action(front::CmdExit)->trigger();
          front::MainLoop();
        },
        HangSeconds);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(StateOf(root + c.Odd), before);
    EXPECT_EQ(Lines(root + "boxes"), std::vector<std::string>{"Error: " + root + c.Odd + ": not a regular file"});
    EXPECT_EQ(farsk_test::ReadText(root + "facts"), c.Action == Act::Start ? "90,90 1" : c.Facts);
    if (c.Action == Act::LoadRomThenF9) {
      EXPECT_EQ(StateOf(root + "roms/Game.sav").Bytes.size(), 32768u) << "the battery file";
    }
  }
}

// Two programs ending at the same moment both write the settings file:
// neither fails, every key is there once, and the positions are one
// program's or the other's.
TEST(SettingsFile, TwoProgramsEndingAtOnceBothWriteIt) {
  TempHome home;
  const std::string config = (home.Root / "config").string() + "/";
  for (int attempt = 0; attempt < 9; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt + 1));
    fs::remove(config + "Farsk.ini");
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> programs;
    for (int p = 0; p < 2; ++p) {
      std::string boxes = (home.Root / ("boxes" + std::to_string(p))).string();
      fs::remove(boxes);
      programs.push_back(StartChild(
          [&, p, boxes] {
            ::close(ready[0]);
            ::close(go[1]);
            RecordBoxes(boxes);
            Idle();
            MainWidget()->move(100 + 100 * p, 50 + 100 * p);
            Idle();
            char byte = 'r';
            if (::write(ready[1], &byte, 1) != 1) std::_Exit(96);
            if (::read(go[0], &byte, 1) < 0) std::_Exit(95);  // returns when the test closes the pipe
            MainWidget()->close();
            front::MainLoop();
          },
          HangSeconds));
    }
    ::close(ready[1]);
    ::close(go[0]);
    char byte;
    for (int p = 0; p < 2; ++p) ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(go[1]);  // both at once
    ::close(ready[0]);
    for (pid_t program : programs) EXPECT_EQ(WaitChild(program), 1);
    for (int p = 0; p < 2; ++p) {
      EXPECT_EQ(Lines((home.Root / ("boxes" + std::to_string(p))).string()), std::vector<std::string>{}) << "program " << p;
    }
    EXPECT_EQ(farsk_test::FileNames(config), std::vector<std::string>{"Farsk.ini"});
    std::string text = ReadText(config + "Farsk.ini");
    EXPECT_EQ(std::count(text.begin(), text.end(), '='), 21) << text;
    std::string left = IniValue(text, "Farsk", "Left"), top = IniValue(text, "Farsk", "Top");
    EXPECT_TRUE(left == "100" || left == "200") << text;
    EXPECT_TRUE(top == "50" || top == "150") << text;
    EXPECT_EQ(IniValue(text, "Farsk", "FrameRate"), "0");
  }
}

// "Exit" while a game runs whose battery file cannot be written behaves as
// the close box: the "Error" box naming the file, then the program ends
// with code 1 after writing its settings; the old battery file is kept.
TEST(Ending, WithABatteryFileThatCannotBeWrittenShowsTheBoxAndEnds) {
  for (bool closeBox : {false, true}) {
    SCOPED_TRACE(closeBox ? "close box" : "Exit");
    TempHome home;
    farsk_test::FaultFolder roms(1024);
    fs::copy_file(Cartridge("frontend.nes"), roms / "Game.nes");
    WriteBytes(roms / "Game.sav", OldBattery(), 0644);
    if (!roms.MakeReadOnly()) GTEST_SKIP() << "no read-only folder can be made: " << roms.WhyNot();
    const FileState before = StateOf(roms / "Game.sav");
    const std::string boxes = (home.Root / "boxes").string();
    int code = InChild(
        [&] {
          RecordBoxes(boxes);
          FrameScript script(Frames(3) + std::vector<FrameScript::Step>{[closeBox] {
                               if (closeBox) MainWidget()->close();
                               else Action(front::CmdExit)->trigger();
                             }});
          OpenThroughMenu(roms / "Game.nes", script);
          std::_Exit(98);  // the program went on
        },
        HangSeconds);
    EXPECT_EQ(code, 1) << "98: the program went on after the box";
    std::vector<std::string> shown = Lines(boxes);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("Error: " + roms / "Game.sav" + ": ", 0), 0u) << shown[0];
    EXPECT_EQ(StateOf(roms / "Game.sav"), before);
    EXPECT_EQ(IniValue(ReadText(home.SettingsFile()), "Farsk", "FrameRate"), "0") << "the settings were not written";
  }
}

// Links planted beside a cartridge at its battery or state file's name, to
// a file of another name or to nothing: the "Error" box names the link and
// says why; nothing is read or written through it (the cartridge whose
// battery link was refused does not start), and the link and the file it
// names stay as they were through "Exit".
TEST(PlantedLinks, AreRefusedWithTheErrorBoxAndLeftAsTheyAre) {
  struct Case {
    const char* Name;
    const char* Save;  // in roms/
    const char* Text;
    bool Dangling;
    const char* Reason;
    const char* Facts;  // loaded, ready, running after the load
  };
  const Case cases[] = {
      {"Game.sav to the user's .bashrc", "Game.sav", "../.bashrc", false, platform::LinkToOtherName, "1 0 0"},
      {"Game.sav to nothing", "Game.sav", "../.ssh/authorized_keys", true, platform::LinkToNothing, "1 0 0"},
      {"Game.st to a private key, F9 and F6", "Game.st", "../.ssh/id_rsa", false, platform::LinkToOtherName, "1 1 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempHome home;
    const std::string root = home.Root.string() + "/";
    fs::create_directories(root + "roms");
    fs::create_directories(root + ".ssh");
    fs::copy_file(Cartridge("frontend.nes"), root + "roms/Game.nes");
    const std::string target = root + "roms/" + c.Text;
    if (!c.Dangling) WriteBytes(target, OldBattery(), 0600);
    fs::create_symlink(c.Text, root + "roms/" + c.Save);
    const FileState link = StateOf(root + "roms/" + c.Save), file = StateOf(target);
    const bool state = std::string(c.Save) == "Game.st";
    int code = InChild(
        [&] {
          RecordBoxes(root + "boxes");
          FrameScript script(state ? Frames(2) + std::vector<FrameScript::Step>{[] { Tap(Qt::Key_F9); },
                                                                               [] { Tap(Qt::Key_F6); }} +
                                         Frames(2)
                                   : Frames(2));
          OpenThroughMenu(root + "roms/Game.nes", script);
          WriteFacts(root + "facts");
          Action(front::CmdExit)->trigger();
          front::MainLoop();
        },
        HangSeconds);
    EXPECT_EQ(code, 1);
    const std::string box = "Error: " + root + "roms/" + c.Save + ": " + c.Reason;
    const std::vector<std::string> expected(state ? 2 : 1, box);
    EXPECT_EQ(Lines(root + "boxes"), expected);
    EXPECT_EQ(farsk_test::ReadText(root + "facts"), c.Facts);
    EXPECT_EQ(StateOf(root + "roms/" + c.Save), link);
    EXPECT_EQ(StateOf(target), file);
  }
}

}  // namespace
}  // namespace gui
