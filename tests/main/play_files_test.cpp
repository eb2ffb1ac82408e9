// The files a player has, in play mode: cartridges in archives (chosen from
// a list when there are several, refused when hostile), files dropped on the
// window, File > "Recent" kept in the settings file, and F5's PNG pictures
// in the user's pictures folder. Beside each, the plain program is shown
// unchanged. The whole front end runs on the headless backend.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fixtures/archive_maker.h"
#include "fixtures/picture_files.h"
#include "main/command_line.h"
#include "main/front.h"
#include "main/play_files.h"
#include "main/recent.h"
#include "main/screenshot.h"
#include "main/settings.h"
#include "main/title_note.h"
#include "main/windows.h"
#include "nes/areas.h"
#include "nes/cartridge.h"
#include "nes/machine.h"
#include "nes/rom.h"
#include "nes/savestate.h"
#include "nes_ppu/frame_buffer.h"
#include "nes_ppu/sequencer.h"
#include "nes_ppu/state.h"
#include "platform/archive.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/headless/headless_backend.h"
#include "platform/profile.h"
#include "platform/window.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using farsk_test::ArchiveEntry;
using farsk_test::ArchiveKind;
using farsk_test::FileNames;
using farsk_test::MakeArchive;
using farsk_test::ReadBytes;
using farsk_test::TempFolder;
using farsk_test::WriteBytes;

std::vector<uint8_t> Cartridge(const std::string& name) { return ReadBytes(std::string(FARSK_CART_DIR) + "/" + name); }

// Stops the emulation a number of frames after it was asked to, and runs
// one action from inside a chosen frame's message pump (where commands
// reach the program while a cartridge runs).
class PlayBackend : public platform::HeadlessBackend {
 public:
  uint64_t StopAt = ~0ull;
  uint64_t ActAt = 0;
  std::function<void()> Act;

  void RunFor(uint64_t frames) { StopAt = nes_ppu::FrameNumber + frames; }
  void AtFrame(uint64_t frames, std::function<void()> act) {
    ActAt = nes_ppu::FrameNumber + frames;
    Act = std::move(act);
  }
  void ProcessEvents() override {
    if (Act && nes_ppu::FrameNumber == ActAt) {
      auto act = std::move(Act);
      Act = nullptr;
      act();
    }
    if (nes_ppu::FrameNumber >= StopAt) nes::Running = 0;
  }
};

// The desktop program's front end in a home of its own: settings in
// config/, the user's files in home/, the program's folder in program/.
class PlayFiles : public ::testing::Test {
 protected:
  TempFolder Folder;
  PlayBackend Backend;

  std::string Home() const { return Folder / "home"; }
  std::string Roms() const { return Folder / "roms"; }
  std::string SettingsPath() const { return Folder / "config/Farsk.ini"; }

  void Start(bool playMode) {
    for (const char* sub : {"home", "config", "roms", "program"}) fs::create_directories(Folder / sub);
    ::setenv("HOME", Home().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (Folder / "config").c_str(), 1);
    platform::SetBackend(&Backend);
    front::SetProgramFolder(Folder / "program");
    front::PlayMode = playMode;
    front::StartWindows();
    // What these tests look at does not depend on the pace.
    nes_ppu::RealTime = false;
  }
  void TearDown() override {
    nes::Running = 0;
    if (nes::CartridgeLoaded()) nes::FreeCartridge();
    platform::SetBackend(nullptr);
  }

  // A message to the main window, dispatched as the idle loop does; a
  // cartridge it starts runs until the backend stops it.
  void Send(uint32_t message, uintptr_t wParam = 0) {
    front::DispatchGuarded(platform::Msg{front::MainWindow, message, wParam, 0});
  }
  void Command(int id) { Send(platform::MsgCommand, static_cast<uintptr_t>(id)); }
  // "Load Rom" with the file chosen in its dialog, running `frames` frames.
  void LoadRom(const std::string& path, uint64_t frames = 3) {
    Backend.FileAnswers.push_back(path);
    Backend.RunFor(frames);
    Command(front::CmdLoadRom);
  }
  std::string Archive(const std::string& name, ArchiveKind kind, const std::vector<ArchiveEntry>& entries) {
    const std::string path = Roms() + "/" + name;
    WriteBytes(path, MakeArchive(kind, entries));
    return path;
  }
  std::string Plain(const std::string& name, const std::string& cartridge = "battery.nes") {
    const std::string path = Roms() + "/" + name;
    fs::copy_file(std::string(FARSK_CART_DIR) + "/" + cartridge, path, fs::copy_options::overwrite_existing);
    return path;
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : Backend.Boxes) texts.push_back(box.Caption + ": " + box.Text);
    return texts;
  }
};

// Every kind of archive, in play mode's "Load Rom": the cartridge runs, is
// named after its entry, and keeps its battery and state files beside the
// archive under the entry's whole name before its extension.
TEST_F(PlayFiles, AnArchivesCartridgeRunsAndItsFilesLieBesideTheArchive) {
  Start(true);
  const std::vector<uint8_t> rom = Cartridge("battery.nes");
  struct Case {
    ArchiveKind Kind;
    std::string File;
    std::string Entry;
    std::string Name;  // of the cartridge, and so of its files
  };
  const std::vector<Case> cases = {
      {ArchiveKind::Zip, "World.zip", "roms/Super Mario Bros. (World).nes", "Super Mario Bros. (World)"},
      {ArchiveKind::SevenZip, "Zelda.7z", "Zelda.nes", "Zelda"},
      {ArchiveKind::TarGz, "Metroid.tar.gz", "Metroid (USA).nes", "Metroid (USA)"},
      {ArchiveKind::Gz, "Contra (Japan).nes.gz", "data", "Contra (Japan)"},
      {ArchiveKind::Xz, "Kid Icarus.nes.xz", "data", "Kid Icarus"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    fs::remove_all(Roms());
    fs::create_directories(Roms());
    const std::string path = Archive(c.File, c.Kind, {{c.Entry, rom}});
    for (int run = 1; run <= 2; ++run) {
      const uint64_t before = nes_ppu::FrameNumber;
      LoadRom(path);
      ASSERT_TRUE(nes::CartridgeReady()) << testing::PrintToString(BoxTexts());
      EXPECT_EQ(nes_ppu::FrameNumber - before, 3u);
      EXPECT_EQ(nes::RomFileName, c.Name + ".nes");
      EXPECT_EQ(nes::WorkRam[0x10], run) << "the boot count kept in the battery file";
      nes::SaveState();
      nes::CloseCartridge();
    }
    std::vector<std::string> files = {c.File, c.Name + ".sav", c.Name + ".st"};
    std::sort(files.begin(), files.end());
    EXPECT_EQ(FileNames(Roms()), files);
    EXPECT_EQ(ReadBytes(Roms() + "/" + c.Name + ".sav").at(0x10), 2);
  }
  EXPECT_TRUE(Backend.Boxes.empty()) << testing::PrintToString(BoxTexts());
  // The dialog lists archives beside iNES files.
  ASSERT_FALSE(Backend.FileDialogs.empty());
  EXPECT_EQ(Backend.FileDialogs.back().FilterPattern, "*.nes *.zip *.7z *.gz *.xz");
  EXPECT_EQ(Backend.FileDialogs.back().Title, "Load Nes Rom");
}

TEST_F(PlayFiles, AnArchiveWithSeveralCartridgesOffersAList) {
  Start(true);
  const std::string path = Archive("Games.zip", ArchiveKind::Zip,
                                   {{"readme.txt", {'h', 'i'}},
                                    {"A.nes", Cartridge("no_battery.nes")},
                                    {"roms/B.nes", Cartridge("battery.nes")}});
  Backend.ListAnswers = {1};
  LoadRom(path);
  ASSERT_EQ(Backend.Lists.size(), 1u);
  EXPECT_EQ(Backend.Lists[0].Title, "Choose a cartridge");
  EXPECT_EQ(Backend.Lists[0].Text, "Games.zip holds 2 cartridges:");
  EXPECT_EQ(Backend.Lists[0].Items, (std::vector<std::string>{"A.nes", "roms/B.nes"}));
  ASSERT_TRUE(nes::CartridgeReady());
  EXPECT_EQ(nes::RomFileName, "B.nes");
  EXPECT_TRUE(nes::RomControl1 & nes::HeaderBattery) << "the second cartridge was taken out";
  nes::CloseCartridge();
  EXPECT_TRUE(platform::FileExists(Roms() + "/B.sav"));
  EXPECT_TRUE(Backend.Boxes.empty()) << testing::PrintToString(BoxTexts());
}

// While a game runs: a list that is cancelled, and an archive that is
// refused, leave it running as it was; the refusal names the archive.
TEST_F(PlayFiles, ACancelledListOrARefusedArchiveLeavesTheGameRunning) {
  Start(true);
  const std::string game = Plain("Game.nes", "no_battery.nes");
  const std::string several = Archive("Several.zip", ArchiveKind::Zip,
                                      {{"A.nes", Cartridge("no_battery.nes")}, {"B.nes", Cartridge("no_battery.nes")}});
  const std::string hostile =
      Archive("Hostile.zip", ArchiveKind::Zip, {{"Good.nes", Cartridge("no_battery.nes")}, {"../evil.nes", {1, 2, 3}}});
  const std::string notArchive = Roms() + "/Text.zip";
  farsk_test::WriteText(notArchive, "not an archive\n");
  struct Case {
    std::string Path;
    std::string Box;  // "" for none
  };
  for (const Case& c : std::vector<Case>{{several, ""},
                                         {hostile, "Error: " + hostile + ": refused: ../evil.nes leaves the archive's folder (..)"},
                                         {notArchive, "Error: " + notArchive + ": not an archive Farsk can read"},
                                         {Roms() + "/Gone.zip", "Error: " + Roms() + "/Gone.zip: No such file or directory"},
                                         {Roms(), "Error: " + Roms() + ": not a regular file"}}) {
    SCOPED_TRACE(c.Path);
    Backend.Boxes.clear();
    Backend.ListAnswers = {-1};
    Backend.FileAnswers = {game};
    Backend.RunFor(10);
    Backend.AtFrame(4, [&] {
      Backend.FileAnswers = {c.Path};
      platform::PostMessage(front::MainWindow, platform::MsgCommand, front::CmdLoadRom);
    });
    const uint64_t before = nes_ppu::FrameNumber;
    Command(front::CmdLoadRom);
    EXPECT_EQ(nes_ppu::FrameNumber - before, 10u) << "the game ran on to its end";
    EXPECT_TRUE(nes::CartridgeReady());
    EXPECT_EQ(nes::RomFileName, "Game.nes");
    EXPECT_EQ(nes::WorkRam[0x10], 1) << "the game was not started again";
    if (c.Box.empty()) {
      EXPECT_TRUE(Backend.Boxes.empty()) << testing::PrintToString(BoxTexts());
    } else {
      ASSERT_EQ(BoxTexts().size(), 1u);
      EXPECT_EQ(BoxTexts()[0].substr(0, c.Box.size()), c.Box);
    }
    nes::CloseCartridge();
  }
}

// The plain program's "Load Rom" is as it always was: its dialog lists iNES
// files only, and an archive chosen all the same is no cartridge to it.
TEST_F(PlayFiles, ThePlainProgramDoesNotOpenArchives) {
  Start(false);
  const std::string path = Archive("Game.zip", ArchiveKind::Zip, {{"Game.nes", Cartridge("battery.nes")}});
  LoadRom(path);
  ASSERT_EQ(Backend.FileDialogs.size(), 1u);
  EXPECT_EQ(Backend.FileDialogs[0].FilterDescription, "iNes File Format");
  EXPECT_EQ(Backend.FileDialogs[0].FilterPattern, "*.nes");
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Error: Unknown file format"});
  EXPECT_FALSE(nes::CartridgeLoaded());
  EXPECT_TRUE(Backend.Lists.empty());
  EXPECT_FALSE(fs::exists(SettingsPath())) << "nothing was kept of it";
}

TEST_F(PlayFiles, AFileDroppedOnThePlayWindowOpensAsLoadRomOpensIt) {
  Start(true);
  EXPECT_TRUE(front::MainWindow->AcceptsFiles);
  const std::string plain = Plain("Dropped.nes");
  const std::string zipped = Archive("Zipped.zip", ArchiveKind::Zip, {{"Inside.nes", Cartridge("battery.nes")}});
  // The first of the files dropped is opened; a drop is taken once.
  for (const auto& [path, name] : std::vector<std::pair<std::string, std::string>>{{plain, "Dropped.nes"}, {zipped, "Inside.nes"}}) {
    const uintptr_t drop = platform::KeepDroppedFiles({path, Roms() + "/other.nes"});
    Backend.RunFor(3);
    Send(platform::MsgDropFiles, drop);
    ASSERT_TRUE(nes::CartridgeReady()) << path;
    EXPECT_EQ(nes::RomFileName, name);
    EXPECT_TRUE(platform::TakeDroppedFiles(drop).empty());
    nes::CloseCartridge();
  }
  // Not while a dialog or a box holds the program (the window is disabled).
  platform::EnableWindow(front::MainWindow, false);
  Send(platform::MsgDropFiles, platform::KeepDroppedFiles({plain}));
  EXPECT_FALSE(nes::CartridgeLoaded());
  EXPECT_TRUE(Backend.Boxes.empty()) << testing::PrintToString(BoxTexts());
}

TEST_F(PlayFiles, ThePlainProgramsWindowTakesNoDrops) {
  Start(false);
  EXPECT_FALSE(front::MainWindow->AcceptsFiles);
  Backend.RunFor(3);
  Send(platform::MsgDropFiles, platform::KeepDroppedFiles({Plain("Dropped.nes")}));
  EXPECT_FALSE(nes::CartridgeLoaded());
}

// The "Recent" popup of play mode's File menu, after "Load Rom".
const platform::MenuItem* RecentPopup() {
  for (const platform::MenuItem& popup : front::MainWindow->Menu) {
    for (const platform::MenuItem& item : popup.Items) {
      if (item.Id == 0 && item.Caption == "Recent") return &item;
    }
  }
  return nullptr;
}

std::vector<std::string> Captions(const platform::MenuItem& popup) {
  std::vector<std::string> captions;
  for (const auto& item : popup.Items) captions.push_back(item.Caption + "=" + std::to_string(item.Id));
  return captions;
}

TEST_F(PlayFiles, RecentListsTheLastEightCartridgesNewestFirst) {
  Start(true);
  ASSERT_NE(RecentPopup(), nullptr);
  EXPECT_TRUE(RecentPopup()->Items.empty());
  EXPECT_EQ(front::MainWindow->Menu[0].Items[0].Id, front::CmdLoadRom);
  EXPECT_EQ(front::MainWindow->Menu[0].Items[1].Caption, "Recent");

  const std::string a = Plain("A & B.nes");
  const std::string zipped = Archive("Two.zip", ArchiveKind::Zip,
                                     {{"One.nes", Cartridge("no_battery.nes")}, {"roms/Two.nes", Cartridge("battery.nes")}});
  LoadRom(a);
  Backend.ListAnswers = {1};
  LoadRom(zipped);
  LoadRom(a);
  EXPECT_EQ(front::RecentFiles, (std::vector<front::RecentFile>{{a, ""}, {zipped, "roms/Two.nes"}}));
  EXPECT_EQ(Captions(*RecentPopup()), (std::vector<std::string>{"A && B.nes=41001", "Two.nes (Two.zip)=41002"}));
  // Kept in a section of their own.
  const std::string settings = farsk_test::ReadText(SettingsPath());
  EXPECT_NE(settings.find("[Recent]\nFile1=" + a + "\nEntry1=\nFile2=" + zipped + "\nEntry2=roms/Two.nes\n"),
            std::string::npos)
      << settings;

  // Choosing an item opens that cartridge again, the archive's without the list.
  Backend.RunFor(3);
  Command(front::CmdRecentFirst + 1);
  ASSERT_TRUE(nes::CartridgeReady());
  EXPECT_EQ(nes::RomFileName, "Two.nes");
  EXPECT_EQ(Backend.Lists.size(), 1u) << "the list was asked for only once";
  EXPECT_EQ(front::RecentFiles.front(), (front::RecentFile{zipped, "roms/Two.nes"}));

  // At most eight, the newest first; one opened again moves to the front.
  std::vector<std::string> paths;
  for (int i = 1; i <= 9; ++i) paths.push_back(Plain("Game" + std::to_string(i) + ".nes", "no_battery.nes"));
  for (const std::string& path : paths) LoadRom(path, 1);
  ASSERT_EQ(front::RecentFiles.size(), 8u);
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(front::RecentFiles[i].Path, paths[8 - i]);
  EXPECT_EQ(RecentPopup()->Items.size(), 8u);
  EXPECT_EQ(RecentPopup()->Items.back().Id, front::CmdRecentFirst + 7);
  // A cartridge that cannot be started is not remembered.
  const std::string broken = Roms() + "/Broken.nes";
  farsk_test::WriteText(broken, "NES\x1a");
  LoadRom(broken);
  EXPECT_EQ(front::RecentFiles.front().Path, paths[8]);
  // Another Farsk's list, found in the file at the next open, is kept.
  platform::WriteProfileString("Recent", "File1", paths[0], front::SettingsFileName);
  LoadRom(paths[1], 1);
  EXPECT_EQ(front::RecentFiles[0].Path, paths[1]);
  EXPECT_EQ(front::RecentFiles[1].Path, paths[0]);
}

// A file of the list that is gone is taken out of it when chosen, with the
// box that says so, and the game that runs goes on.
TEST_F(PlayFiles, ARecentFileThatIsGoneLeavesTheList) {
  Start(true);
  const std::string gone = Plain("Gone.nes");
  const std::string game = Plain("Game.nes");
  LoadRom(gone, 1);
  LoadRom(game, 1);
  fs::remove(gone);
  Backend.RunFor(8);
  Backend.AtFrame(3, [] { platform::PostMessage(front::MainWindow, platform::MsgCommand, front::CmdRecentFirst + 1); });
  const uint64_t before = nes_ppu::FrameNumber;
  Command(front::CmdRecentFirst);  // the game again
  EXPECT_EQ(nes_ppu::FrameNumber - before, 8u);
  EXPECT_EQ(nes::RomFileName, "Game.nes");
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Error: " + gone + ": No such file or directory"});
  EXPECT_EQ(front::RecentFiles, (std::vector<front::RecentFile>{{game, ""}}));
  EXPECT_EQ(Captions(*RecentPopup()), std::vector<std::string>{"Game.nes=41001"});
  EXPECT_EQ(platform::GetProfileString("Recent", "File2", "none", front::SettingsFileName), "");
}

// The plain program has no "Recent", reads none and leaves the section as
// it found it when it writes its own settings at the end.
TEST_F(PlayFiles, ThePlainProgramLeavesRecentAsItIs) {
  fs::create_directories(Folder / "config");
  const std::string before = "[Farsk]\nLeft=10\n[Recent]\nFile1=/roms/x.nes\nEntry1=\n; mine\n";
  farsk_test::WriteText(Folder / "config/Farsk.ini", before);
  Start(false);
  EXPECT_EQ(RecentPopup(), nullptr);
  for (const auto& popup : front::MainWindow->Menu) {
    for (const auto& item : popup.Items) EXPECT_NE(item.Caption, "Recent");
  }
  EXPECT_TRUE(front::RecentFiles.empty());
  LoadRom(Plain("Game.nes"));
  EXPECT_TRUE(front::RecentFiles.empty());
  front::SaveSettings();
  const std::string after = farsk_test::ReadText(SettingsPath());
  EXPECT_NE(after.find("[Recent]\nFile1=/roms/x.nes\nEntry1=\n; mine\n"), std::string::npos) << after;
  EXPECT_EQ(platform::GetProfileString("Farsk", "FrameRate", "", front::SettingsFileName), "0") << "its own keys were written";
}

TEST_F(PlayFiles, RecentIsReadAtStartAndLeavesOutWhatASettingsLineCannotHold) {
  fs::create_directories(Folder / "config");
  farsk_test::WriteText(Folder / "config/Farsk.ini",
                        "[Recent]\nFile1=/roms/a.nes\nFile2=/roms/b.zip\nEntry2=x/B.nes\nFile3=/roms/a.nes\nFile5=/roms/e.nes\n");
  Start(true);
  EXPECT_EQ(front::RecentFiles, (std::vector<front::RecentFile>{{"/roms/a.nes", ""}, {"/roms/b.zip", "x/B.nes"}}));
  EXPECT_EQ(Captions(*RecentPopup()), (std::vector<std::string>{"a.nes=41001", "B.nes (b.zip)=41002"}));
  // A name that would make lines of its own in the settings file, and one
  // whose blank at its end the file would not give back.
  for (const std::string& name : {std::string("Evil\n[Farsk]\nLeft=1\n.nes"), std::string("Blank.nes ")}) {
    LoadRom(Plain(name));
    ASSERT_TRUE(nes::CartridgeReady());
    EXPECT_EQ(front::RecentFiles.size(), 2u) << name;
  }
  const std::string settings = farsk_test::ReadText(SettingsPath());
  EXPECT_EQ(settings.find("Left=1"), std::string::npos) << settings;
  EXPECT_EQ(platform::GetProfileString("Recent", "File1", "", front::SettingsFileName), "/roms/a.nes");
}

// The pictures of play mode's F5.
class PlayScreenshots : public PlayFiles {
 protected:
  // A cartridge that draws, run for a while.
  void Run() {
    Start(true);
    LoadRom(Plain("Demo Game.nes", "farsk_demo.nes"), 30);
    ASSERT_TRUE(nes::CartridgeReady());
  }
  void F5() { Send(platform::MsgKeyDown, platform::vk::F5); }
  static void ExpectThePicture(const std::string& path) {
    SCOPED_TRACE(path);
    const farsk_test::PngPicture png = farsk_test::DecodePng(ReadBytes(path));
    ASSERT_EQ(png.Width, 256u);
    ASSERT_EQ(png.Height, 240u);
    const platform::FastDib& frame = *nes_ppu::FrameBuffer;
    int differ = 0, colours = 0;
    std::vector<bool> seen(256);
    for (uint32_t y = 0; y < 240; ++y) {
      for (uint32_t x = 0; x < 256; ++x) {
        const uint8_t index = frame.Line(static_cast<int>(y))[x];
        const platform::RgbQuad c = frame.Colors()[index];
        if (png.Red(x, y) != c.Red || png.Green(x, y) != c.Green || png.Blue(x, y) != c.Blue) ++differ;
        if (!seen[index]) ++colours;
        seen[index] = true;
      }
    }
    EXPECT_EQ(differ, 0);
    EXPECT_GE(colours, 4) << "a picture of the demo, not an empty frame";
  }
};

TEST_F(PlayScreenshots, F5WritesThePictureAsAPngInThePicturesFolder) {
  Run();
  const std::string folder = Home() + "/Pictures/Farsk/";
  F5();
  ExpectThePicture(folder + "Demo Game_1.png");
  EXPECT_EQ(platform::GetWindowText(front::MainWindow), "Screenshot: ~/Pictures/Farsk/Demo Game_1.png");
  // The title keeps the note when the key is let go.
  Send(platform::MsgKeyUp, platform::vk::F5);
  EXPECT_EQ(platform::GetWindowText(front::MainWindow), "Screenshot: ~/Pictures/Farsk/Demo Game_1.png");
  // The next number that is free; a link in the way is neither followed nor replaced.
  const std::string outside = Folder / "outside.png";
  ASSERT_EQ(::symlink(outside.c_str(), (folder + "Demo Game_2.png").c_str()), 0);
  farsk_test::WriteText(folder + "Demo Game_3.png", "mine");
  F5();
  ExpectThePicture(folder + "Demo Game_4.png");
  EXPECT_FALSE(fs::exists(outside));
  EXPECT_EQ(farsk_test::ReadText(folder + "Demo Game_3.png"), "mine");
  // A number set free is used again.
  fs::remove(folder + "Demo Game_1.png");
  F5();
  ExpectThePicture(folder + "Demo Game_1.png");
  EXPECT_EQ(FileNames(folder), (std::vector<std::string>{"Demo Game_1.png", "Demo Game_2.png", "Demo Game_3.png",
                                                         "Demo Game_4.png"}));
  EXPECT_TRUE(Backend.Boxes.empty()) << testing::PrintToString(BoxTexts());
  EXPECT_FALSE(fs::exists(Folder / "program/snapshots")) << "no BMP in play mode";
}

uint64_t FakeNow = 0;

TEST_F(PlayScreenshots, TheTitleSaysWhereForTwoSeconds) {
  Run();
  FakeNow = 1'000'000'000;
  platform::SetMonotonicSource([] { return FakeNow; });
  F5();
  const std::string note = "Screenshot: ~/Pictures/Farsk/Demo Game_1.png";
  EXPECT_EQ(platform::GetWindowText(front::MainWindow), note);
  FakeNow += 1'999'000'000;
  front::ExpireTitleNote();
  EXPECT_EQ(platform::GetWindowText(front::MainWindow), note);
  FakeNow += 1'000'000;
  // The idle loop waits no longer than the note lasts, and puts the title back.
  EXPECT_EQ(front::TitleNoteDeadline(), FakeNow);
  front::MainLoopStep(true);
  EXPECT_EQ(platform::GetWindowText(front::MainWindow), "Demo Game - Farsk");
  EXPECT_EQ(front::TitleNoteDeadline(), 0u);
  // While the game runs, a frame puts it back.
  F5();
  FakeNow += 2'000'000'000;
  Backend.RunFor(1);
  Command(front::CmdPause);  // paused by the first F5's run's end: Resume
  EXPECT_EQ(platform::GetWindowText(front::MainWindow), "Demo Game - Farsk");
  platform::SetMonotonicSource(nullptr);
}

TEST_F(PlayScreenshots, ThePicturesFolderIsTheDesktopsOwn) {
  fs::create_directories(Folder / "config");
  farsk_test::WriteText(Folder / "config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
  Run();
  EXPECT_EQ(front::PlayScreenshotFolder(), Home() + "/Bilder/Farsk/");
  F5();
  ExpectThePicture(Home() + "/Bilder/Farsk/Demo Game_1.png");
  // A desktop that names the home folder itself has no pictures folder.
  farsk_test::WriteText(Folder / "config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/\"\n");
  EXPECT_EQ(front::PlayScreenshotFolder(), Home() + "/Pictures/Farsk/");
  // Without the desktop's program, ~/Pictures.
  ::setenv("PATH", (Folder / "program").c_str(), 1);
  farsk_test::WriteText(Folder / "config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
  EXPECT_EQ(front::PlayScreenshotFolder(), Home() + "/Pictures/Farsk/");
}

TEST_F(PlayScreenshots, AFolderThatCannotBeMadeGivesTheErrorBox) {
  Run();
  farsk_test::WriteText(Home() + "/Pictures", "a file where the folder goes");
  F5();
  ASSERT_EQ(Backend.Boxes.size(), 1u);
  EXPECT_EQ(Backend.Boxes[0].Caption, "Error");
  EXPECT_EQ(Backend.Boxes[0].Text.find(Home() + "/Pictures"), 0u) << Backend.Boxes[0].Text;
  EXPECT_EQ(platform::GetWindowText(front::MainWindow), "Demo Game - Farsk");
  EXPECT_EQ(farsk_test::ReadText(Home() + "/Pictures"), "a file where the folder goes");
}

// The plain program's F5 writes its BMP beside the program, as it always
// did, and nothing in the pictures folder.
TEST_F(PlayScreenshots, ThePlainProgramsF5WritesItsBitmap) {
  Start(false);
  front::MakeSnapshotFolder();
  LoadRom(Plain("Demo Game.nes", "farsk_demo.nes"), 30);
  F5();
  EXPECT_EQ(FileNames(Folder / "program/snapshots"), std::vector<std::string>{"Demo Game_ss1.bmp"});
  EXPECT_EQ(ReadBytes(Folder / "program/snapshots/Demo Game_ss1.bmp"), nes_ppu::FrameBuffer->BmpBytes());
  EXPECT_FALSE(fs::exists(Home() + "/Pictures"));
  EXPECT_EQ(platform::GetWindowText(front::MainWindow), "Farsk");
}

}  // namespace
