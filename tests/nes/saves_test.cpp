// The files a cartridge keeps beside it (battery and state files): named
// after its whole name before the extension, so that two games named alike
// keep saves of their own; a file of the older first-dot name still found
// when it can only be this cartridge's; a link planted at a save's name
// never read or written through unless it leads to a file of its own name.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "file_state.h"
#include "frame_stopper.h"
#include "nes/areas.h"
#include "nes/cartridge.h"
#include "nes/hooks.h"
#include "nes/machine.h"
#include "nes/rom.h"
#include "nes/savestate.h"
#include "platform/files.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using farsk_test::FileNames;
using farsk_test::FileState;
using farsk_test::FrameStopper;
using farsk_test::ReadBytes;
using farsk_test::StateOf;
using farsk_test::TempFolder;
using farsk_test::WriteBytes;
using nes::AreaSize;

// battery.nes counts its boots at $6010 of cartridge RAM.
constexpr size_t BootCount = 0x10;

std::string Fixture(const char* name = "battery.nes") { return std::string(FARSK_CART_DIR) + "/" + name; }

// The byte of the file at `at`, or -1 when the file is missing or shorter.
int ByteAt(const std::string& path, size_t at) {
  const std::vector<uint8_t> bytes = ReadBytes(path);
  return at < bytes.size() ? bytes[at] : -1;
}

std::vector<uint8_t> Battery(uint8_t boots) {
  std::vector<uint8_t> ram(AreaSize);
  for (size_t i = 0; i < ram.size(); ++i) ram[i] = static_cast<uint8_t>(i * 3 + 7);
  ram[BootCount] = boots;
  return ram;
}

std::vector<uint8_t> State(uint8_t seed) {
  std::vector<uint8_t> state(3 * AreaSize);
  for (size_t i = 0; i < state.size(); ++i) state[i] = static_cast<uint8_t>(i * 5 + seed);
  return state;
}

struct Report {
  std::string File, Reason;
};
std::vector<Report>& Reports() {
  static std::vector<Report> reports;
  return reports;
}

class Saves : public ::testing::Test {
 protected:
  void SetUp() override {
    Reports().clear();
    nes::FrontEnd.ReportFile = [](const std::string& file, const std::string& reason) {
      Reports().push_back({file, reason});
    };
  }
  void TearDown() override {
    nes::Running = 0;
    try {
      nes::FreeCartridge();
    } catch (const platform::IoError&) {
      nes::MayWriteBattery = false;
      nes::FreeCartridge();
    }
  }
  std::string Place(const TempFolder& folder, const std::string& name) {
    fs::copy_file(Fixture(), folder / name);
    return folder / name;
  }
  // Opens and runs the cartridge for two frames; the boots it counted.
  int Boot(const std::string& path) {
    emulator.Open(path);
    return nes::SaveRam[BootCount];
  }
  FrameStopper emulator;
};

// Names that agree up to their first dot: each cartridge counts its own
// boots in its own battery file, and a state saved in one is never loaded
// in the other.
TEST_F(Saves, TwoCartridgesNamedAlikeKeepSavesOfTheirOwn) {
  const std::pair<const char*, const char*> pairs[] = {
      {"Demo Vol. 1.nes", "Demo Vol. 2.nes"},
      {"Super Mario Bros. (World).nes", "Super Mario Bros. 3 (USA).nes"},
      {"Dr. Mario.nes", "Dr. Jekyll and Mr. Hyde.nes"},
  };
  for (const auto& [first, second] : pairs) {
    SCOPED_TRACE(first);
    TempFolder folder;
    const std::string one = Place(folder, first), two = Place(folder, second);
    EXPECT_EQ(Boot(one), 1);
    nes::CloseCartridge();
    EXPECT_EQ(Boot(one), 2);
    std::memset(nes::WorkRam, 0x5A, AreaSize);
    nes::SaveState();
    nes::CloseCartridge();

    EXPECT_EQ(Boot(two), 1) << "the second cartridge started on the first one's RAM";
    std::memset(nes::WorkRam, 0x11, AreaSize);
    try {
      nes::LoadState();
      ADD_FAILURE() << "the first cartridge's state was loaded";
    } catch (const platform::IoError& e) {
      EXPECT_EQ(e.File(), nes::SaveFilePath(folder.Path(), second, "st"));
      EXPECT_EQ(e.Reason(), std::strerror(ENOENT));
    }
    EXPECT_EQ(nes::WorkRam[0], 0x11);
    nes::CloseCartridge();
    EXPECT_EQ(ByteAt(nes::SaveFilePath(folder.Path(), first, "sav"), BootCount), 2);
    EXPECT_EQ(ByteAt(nes::SaveFilePath(folder.Path(), second, "sav"), BootCount), 1);
    EXPECT_TRUE(Reports().empty());
  }
}

// A save of the name older versions gave it (the cartridge's name up to
// its first dot) is read, and from then on saved under the cartridge's own
// name, when no other cartridge of the folder shares that first part. When
// one does, it is left alone: the cartridge starts without it, once saying
// so, and F9 refuses it saying why.
TEST_F(Saves, AnOlderSaveIsReadOnlyWhenItCanBeNoOtherCartridges) {
  struct Case {
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Others;  // name -> "cartridge", "text" or "own save"
    bool Read;
  };
  const Case cases[] = {
      {"alone in its folder", {}, true},
      {"beside files that are not cartridges", {{"Demo Vol. notes.txt", "text"}, {"Demo Vol.", "text"}}, true},
      {"beside another cartridge of that first part", {{"Demo Vol. 2.nes", "cartridge"}}, false},
      {"beside a cartridge of any extension", {{"Demo Vol. 2.bin", "cartridge"}}, false},
      {"beside a save of its own name", {{"Demo Vol. 1.sav", "own save"}, {"Demo Vol. 1.st", "own save"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Reports().clear();
    TempFolder folder;
    const std::string rom = Place(folder, "Demo Vol. 1.nes");
    WriteBytes(folder / "Demo Vol.sav", Battery(5));
    WriteBytes(folder / "Demo Vol.st", State(1));
    bool ownSave = false, shared = false;
    for (const auto& [name, kind] : c.Others) {
      if (kind == "cartridge") {
        Place(folder, name);
        shared = true;
      }
      if (kind == "text") farsk_test::WriteText(folder / name, "NE");
      if (kind == "own save") ownSave = true;
    }
    if (ownSave) {
      WriteBytes(folder / "Demo Vol. 1.sav", Battery(9));
      WriteBytes(folder / "Demo Vol. 1.st", State(2));
    }
    const FileState oldBattery = StateOf(folder / "Demo Vol.sav"), oldState = StateOf(folder / "Demo Vol.st");

    const int boots = Boot(rom);
    EXPECT_EQ(boots, ownSave ? 10 : c.Read ? 6 : 1);
    std::memset(nes::WorkRam, 0x11, AreaSize);
    bool loaded = true;
    try {
      nes::LoadState();
    } catch (const platform::IoError& e) {
      loaded = false;
      EXPECT_TRUE(shared) << e.what();
      EXPECT_EQ(e.File(), folder / "Demo Vol.st");
      EXPECT_NE(e.Reason().find("Demo Vol. 1.st"), std::string::npos) << e.Reason();
    }
    EXPECT_EQ(loaded, !shared);
    if (loaded) {
      EXPECT_EQ(nes::WorkRam[3], State(ownSave ? 2 : 1)[3]);
    }
    nes::SaveState();
    nes::CloseCartridge();

    if (shared) {
      ASSERT_EQ(Reports().size(), 1u) << "the shared old battery file was not told of once";
      EXPECT_EQ(Reports()[0].File, folder / "Demo Vol.sav");
      EXPECT_NE(Reports()[0].Reason.find("Demo Vol. 1.sav"), std::string::npos) << Reports()[0].Reason;
    } else {
      EXPECT_TRUE(Reports().empty());
    }
    // Saved under the cartridge's own name; the old files as they were.
    EXPECT_EQ(ByteAt(folder / "Demo Vol. 1.sav", BootCount), boots);
    EXPECT_EQ(ReadBytes(folder / "Demo Vol. 1.st").size(), 3 * AreaSize);
    EXPECT_EQ(StateOf(folder / "Demo Vol.sav"), oldBattery);
    EXPECT_EQ(StateOf(folder / "Demo Vol.st"), oldState);
  }
}

// farsk-run tells of a shared old battery file in one line on standard
// error, and the run goes on as usual.
TEST_F(Saves, FarskRunTellsOfASharedOlderSaveInOneLine) {
  TempFolder folder;
  const std::string rom = Place(folder, "Demo Vol. 1.nes");
  Place(folder, "Demo Vol. 2.nes");
  WriteBytes(folder / "Demo Vol.sav", Battery(5));
  const std::string command = std::string(FARSK_RUN) + " '" + rom + "' --frames 2 >'" + (folder / "out") + "' 2>'" +
                              (folder / "err") + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::vector<std::string> lines;
  std::istringstream err(farsk_test::ReadText(folder / "err"));
  for (std::string line; std::getline(err, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("farsk-run: " + (folder / "Demo Vol.sav") + ": not read: ", 0), 0u) << lines[0];
  EXPECT_EQ(farsk_test::ReadText(folder / "out").rfind("Demo Vol. 1.nes: mapper 0, 2 frames", 0), 0u);
}

// Links planted at a save's name by a cartridge folder from an archive: one
// to a file of another name (the user's .bashrc, a private key) or to
// nothing (a file the user never had) is refused. Nothing is read into the
// machine through it, nothing written through it, and the link and its
// target stay as they were. A link to a file of its own name is followed.
TEST_F(Saves, PlantedLinksAreNeverReadOrWrittenThrough) {
  enum class File { Battery, State };
  struct Case {
    const char* Name;
    File Kind;
    std::string Text;    // the link's text, from the cartridge's folder
    std::string Target;  // the file it names, made when not "" ("@missing": left missing)
    const char* Refused;
  };
  const Case cases[] = {
      {"battery link to .bashrc", File::Battery, "../home/.bashrc", "home/.bashrc", platform::LinkToOtherName},
      {"battery link to nothing", File::Battery, "../home/.ssh/authorized_keys", "@missing", platform::LinkToNothing},
      {"state link to a private key", File::State, "../home/.ssh/id_rsa", "home/.ssh/id_rsa", platform::LinkToOtherName},
      {"state link to nothing in a shared folder", File::State, "../world/copy", "@missing", platform::LinkToNothing},
      {"battery link to a file of its own name", File::Battery, "../saves/Game.sav", "saves/Game.sav", nullptr},
      {"state link to a file of its own name", File::State, "../saves/Game.st", "saves/Game.st", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempFolder root;
    for (const char* f : {"roms", "home/.ssh", "world", "saves"}) fs::create_directories(root / f);
    const std::string rom = root / "roms/Game.nes";
    // The state cases' cartridge keeps no battery file of its own.
    fs::copy_file(Fixture(c.Kind == File::Battery ? "battery.nes" : "no_battery.nes"), rom);
    const std::string save = root / (c.Kind == File::Battery ? "roms/Game.sav" : "roms/Game.st");
    std::vector<uint8_t> secret = c.Kind == File::Battery ? Battery(40) : State(9);
    if (c.Target != "@missing") WriteBytes(root / c.Target, secret);
    fs::create_symlink(c.Text, save);
    auto everything = [&] {
      std::vector<FileState> states;
      for (const auto& entry : fs::recursive_directory_iterator(root.Path())) states.push_back(StateOf(entry.path()));
      return states;
    };
    const std::vector<FileState> before = everything();

    if (c.Kind == File::Battery) {
      try {
        emulator.Open(rom);
        EXPECT_FALSE(c.Refused) << "the cartridge started through the link";
        EXPECT_EQ(nes::SaveRam[BootCount], 41);
      } catch (const platform::IoError& e) {
        ASSERT_TRUE(c.Refused) << e.what();
        EXPECT_EQ(e.File(), save);
        EXPECT_EQ(e.Reason(), c.Refused);
        EXPECT_FALSE(nes::CartridgeReady());
        EXPECT_NE(nes::SaveRam[0], secret[0]);
      }
      nes::CloseCartridge();
    } else {
      emulator.Open(rom);
      std::memset(nes::WorkRam, 0x11, AreaSize);
      for (auto operation : {nes::LoadState, nes::SaveState}) {
        try {
          operation();
          EXPECT_FALSE(c.Refused) << "the state file went through the link";
        } catch (const platform::IoError& e) {
          EXPECT_TRUE(c.Refused) << e.what();
          EXPECT_EQ(e.File(), save);
          EXPECT_EQ(e.Reason(), c.Refused);
        }
        if (operation == nes::LoadState) {
          EXPECT_EQ(nes::WorkRam[7], c.Refused ? 0x11 : secret[7]);
          std::memset(nes::WorkRam, 0x22, AreaSize);
        }
      }
      nes::CloseCartridge();
    }
    if (c.Refused) {
      EXPECT_EQ(everything(), before) << "a file was made, changed or removed";
    } else {
      EXPECT_EQ(StateOf(save).Kind, "link");
      EXPECT_NE(ReadBytes(root / c.Target), secret) << "the file of its own name was not written";
    }
  }
}

}  // namespace
