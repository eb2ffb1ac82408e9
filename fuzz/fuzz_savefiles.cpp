// State and battery files of any length and contents, and of any kind. The
// first input byte chooses the file (bit 0 clear: state file, set: battery
// file), what stands at its name (bits 1-3: a regular file, a link to a
// file of another name, a link to nothing, a FIFO, a folder, a link to a
// FIFO of another name, a link to a file of the save's own name, a link to
// a FIFO of its own name), and the screenshot taken meanwhile (bit 4: the
// snapshot folder is a link to a folder elsewhere); the rest is the file's
// contents. Beside the cartridge, links named as the
// temporary files of the two files once were point to a file of the user;
// in the snapshot folder, links at the screenshots' first names point to a
// file of the user and to nothing.
//
// A state file is loaded and saved from the frame's message pump while the
// fixture runs, as the commands do; a battery file is read when the
// cartridge starts. A file that can be read must fill exactly what it
// holds, and the game must run on; anything that is not a regular file is
// refused at once with "not a regular file", and a link to another name or
// to nothing is refused as such: neither touches memory, nothing is written
// through either, and a battery file that could not be read is never
// written. A link to a file of the save's own name is followed. The
// screenshot lands at a free name of the snapshot folder itself, never
// through a link. The user's files never change.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz_common.h"
#include "main/screenshot.h"
#include "nes/areas.h"
#include "nes/cartridge.h"
#include "nes/machine.h"
#include "nes/savestate.h"
#include "nes_ppu/sequencer.h"
#include "nes_ppu/state.h"
#include "platform/files.h"
#include "platform/headless/headless_backend.h"
#include "platform/window.h"
#include "headless_start.h"
#include "Vc6502/cpu.h"
#include "Vc6502/state.h"

namespace {

constexpr uint64_t Frames = 4;
constexpr size_t Area = nes::AreaSize;

enum class Kind {
  Regular,
  LinkToOtherName,
  LinkToNothing,
  Fifo,
  Folder,
  LinkToOtherFifo,
  LinkToSameName,
  LinkToSameNameFifo,
  Count
};

const uint8_t* Contents = nullptr;
size_t Length = 0;
Kind FileKind = Kind::Regular;
std::string SaveName;  // "Game.sav" or "Game.st"

bool Readable(Kind kind) { return kind == Kind::Regular || kind == Kind::LinkToSameName; }
bool Odd(Kind kind) { return kind == Kind::Fifo || kind == Kind::Folder || kind == Kind::LinkToSameNameFifo; }
// The reason a file of this kind is refused with.
const char* Refusal(Kind kind) {
  if (Odd(kind)) return platform::NotRegularFile;
  return kind == Kind::LinkToNothing ? platform::LinkToNothing : platform::LinkToOtherName;
}

void CheckAreas(uint8_t before, bool loaded) {
  uint8_t* areas[3] = {nes::WorkRam, nes::SpriteMemory, nes::VideoMemory};
  for (size_t a = 0; a < 3; ++a) {
    for (size_t i = 0; i < Area; ++i) {
      size_t at = a * Area + i;
      uint8_t expected = loaded && at < Length ? Contents[at] : before;
      if (areas[a][i] != expected) farsk_fuzz::Fail("a state area does not hold what the file holds");
    }
  }
}

void TakeScreenshot();

class Pump : public platform::HeadlessBackend {
 public:
  uint64_t StopAt = 0;
  uint64_t LoadAt = 0;
  uint64_t ShotAt = 0;
  void ProcessEvents() override {
    if (LoadAt && nes_ppu::FrameNumber == LoadAt) {
      LoadAt = 0;
      std::memset(nes::WorkRam, 0xA5, Area);
      std::memset(nes::SpriteMemory, 0xA5, Area);
      std::memset(nes::VideoMemory, 0xA5, Area);
      bool loaded = true;
      try {
        nes::LoadState();
      } catch (const platform::IoError& e) {
        loaded = false;
        if (Readable(FileKind)) farsk_fuzz::Fail("a state file that can be read raised an error");
        if (e.Reason() != Refusal(FileKind)) farsk_fuzz::Fail("a state file was refused for another reason");
      }
      if (loaded && !Readable(FileKind)) farsk_fuzz::Fail("a state file that is not a file was loaded");
      // A short file leaves the rest of that area and the later areas as
      // they were; a state file refused touches nothing.
      CheckAreas(0xA5, loaded);
      bool saved = true;
      try {
        nes::SaveState();
      } catch (const platform::IoError& e) {
        saved = false;
        if (Readable(FileKind)) farsk_fuzz::Fail("a state file that can be read could not be saved");
        if (e.Reason() != Refusal(FileKind)) farsk_fuzz::Fail("a state save was refused for another reason");
      }
      if (saved && !Readable(FileKind)) farsk_fuzz::Fail("a state was saved through what is not a file of its own");
    }
    if (ShotAt && nes_ppu::FrameNumber == ShotAt) {
      ShotAt = 0;
      TakeScreenshot();
    }
    if (nes_ppu::FrameNumber >= StopAt) nes::Running = 0;
  }
};

Pump* Backend = nullptr;
std::string Folder, Rom, Kept, Victim;
std::vector<uint8_t> VictimBytes;
bool LinkedSnapshots = false;

// The state of the user's file and of the links planted in the snapshot
// folder, as they must stay.
std::string PlantedState() {
  std::string state;
  for (const char* name : {"program/snapshots/Game_ss1.bmp", "program/snapshots/Game_ss2.bmp"}) {
    char text[256] = {};
    if (::readlink((Folder + name).c_str(), text, sizeof text - 1) < 0) farsk_fuzz::Fail("a planted link is gone");
    state += text;
    state += '\n';
  }
  return state;
}
std::string Planted;

// F5 in the middle of the game: a new file at a free name of the snapshot
// folder itself. Nothing goes through a link, nothing lands in the folder
// a link in the snapshot folder's place names, and nothing is raised.
void TakeScreenshot() {
  const std::string real = Folder + "program/snapshots", moved = Folder + "program/real-snapshots";
  if (LinkedSnapshots) {
    if (::rename(real.c_str(), moved.c_str()) != 0 || ::symlink("../elsewhere", real.c_str()) != 0) {
      farsk_fuzz::Fail("linking the snapshot folder");
    }
  }
  try {
    front::TakeScreenshot();
  } catch (const platform::IoError&) {
    farsk_fuzz::Fail("the plain program raised for a screenshot");
  }
  if (LinkedSnapshots) {
    if (::unlink(real.c_str()) != 0 || ::rename(moved.c_str(), real.c_str()) != 0) farsk_fuzz::Fail("unlinking");
    if (!platform::FolderNames(Folder + "elsewhere").empty()) farsk_fuzz::Fail("a screenshot went through the linked folder");
  } else {
    struct stat st {};
    if (::lstat((real + "/Game_ss3.bmp").c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 77878) {
      farsk_fuzz::Fail("the screenshot is not a whole file at the first free name");
    }
    ::unlink((real + "/Game_ss3.bmp").c_str());
  }
  if (PlantedState() != Planted) farsk_fuzz::Fail("a planted screenshot link was changed");
  if (platform::EntryExists(Folder + "made-through-link")) farsk_fuzz::Fail("a screenshot was made through a dangling link");
}

void Clear(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

// Puts the file's contents, or something else, at path.
void Make(const std::string& path) {
  const std::string own = Folder + "kept/" + SaveName;
  switch (FileKind) {
    case Kind::Regular:
      farsk_fuzz::WriteFileOrDie(path, Contents, Length);
      break;
    case Kind::LinkToOtherName:
      farsk_fuzz::WriteFileOrDie(Kept, Contents, Length);
      if (::symlink("kept/file", path.c_str()) != 0) farsk_fuzz::Fail("symlink");
      break;
    case Kind::LinkToNothing:
      if (::symlink("kept/file", path.c_str()) != 0) farsk_fuzz::Fail("symlink");
      break;
    case Kind::Fifo:
      if (::mkfifo(path.c_str(), 0644) != 0) farsk_fuzz::Fail("mkfifo");
      break;
    case Kind::Folder:
      if (::mkdir(path.c_str(), 0755) != 0) farsk_fuzz::Fail("mkdir");
      break;
    case Kind::LinkToOtherFifo:
      if (::mkfifo(Kept.c_str(), 0644) != 0 || ::symlink("kept/file", path.c_str()) != 0) farsk_fuzz::Fail("mkfifo");
      break;
    case Kind::LinkToSameName:
      farsk_fuzz::WriteFileOrDie(own, Contents, Length);
      if (::symlink(("kept/" + SaveName).c_str(), path.c_str()) != 0) farsk_fuzz::Fail("symlink");
      break;
    case Kind::LinkToSameNameFifo:
      if (::mkfifo(own.c_str(), 0644) != 0 || ::symlink(("kept/" + SaveName).c_str(), path.c_str()) != 0) {
        farsk_fuzz::Fail("mkfifo");
      }
      break;
    case Kind::Count:
      break;
  }
}

struct stat KindAt(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) st.st_mode = 0;
  return st;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  farsk_tools::StartHeadless();
  static Pump pump;
  Backend = &pump;
  platform::SetBackend(Backend);
  Folder = farsk_fuzz::ScratchFolder();
  Rom = Folder + "Game.nes";
  Kept = Folder + "kept/file";
  Victim = Folder + "users-file";
  std::filesystem::create_directory(Folder + "kept");
  std::vector<uint8_t> image = platform::ReadWholeFile(FARSK_FUZZ_CARTRIDGE);
  farsk_fuzz::WriteFileOrDie(Rom, image.data(), image.size());
  static const char text[] = "the user's own file\n";
  VictimBytes.assign(text, text + sizeof text - 1);
  farsk_fuzz::WriteFileOrDie(Victim, VictimBytes.data(), VictimBytes.size());
  for (const char* name : {"Game.sav.tmp", "Game.st.tmp"}) {
    if (::symlink("users-file", (Folder + name).c_str()) != 0) farsk_fuzz::Fail("symlink");
  }
  for (const char* name : {"program/snapshots", "elsewhere"}) std::filesystem::create_directories(Folder + name);
  if (::symlink("../../users-file", (Folder + "program/snapshots/Game_ss1.bmp").c_str()) != 0 ||
      ::symlink("../../made-through-link", (Folder + "program/snapshots/Game_ss2.bmp").c_str()) != 0) {
    farsk_fuzz::Fail("symlink");
  }
  front::SetProgramFolder(Folder + "program");
  Planted = PlantedState();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  bool battery = data[0] & 1;
  FileKind = static_cast<Kind>(((data[0] >> 1) & 7) % static_cast<int>(Kind::Count));
  LinkedSnapshots = data[0] & 0x10;
  Contents = data + 1;
  Length = size - 1;
  SaveName = battery ? "Game.sav" : "Game.st";
  const std::string sav = Folder + "Game.sav";
  const std::string st = Folder + "Game.st";
  const std::string own = Folder + "kept/" + SaveName;
  for (const std::string& path : {sav, st, Kept, Folder + "kept/Game.sav", Folder + "kept/Game.st"}) Clear(path);
  Make(battery ? sav : st);
  const struct stat made = KindAt(battery ? sav : st);
  const struct stat kept = KindAt(Kept);

  bool started = false;
  try {
    started = static_cast<bool>(nes::PrepareCartridge(Rom));
  } catch (const platform::IoError& e) {
    if (!battery || Readable(FileKind)) farsk_fuzz::Fail("a readable battery file, or none, raised an error");
    if (e.Reason() != Refusal(FileKind)) farsk_fuzz::Fail("a battery file was refused for another reason");
  }
  if (battery && !Readable(FileKind) && started) farsk_fuzz::Fail("a cartridge whose battery file was refused started");
  if ((!battery || Readable(FileKind)) && !started) farsk_fuzz::Fail("the fixture did not start");
  if (started) {
    if (battery) {
      for (size_t i = 0; i < Area; ++i) {
        if (nes::SaveRam[i] != (i < Length ? Contents[i] : 0)) farsk_fuzz::Fail("cartridge RAM does not hold the battery file");
      }
    }
    if (!battery) Backend->LoadAt = nes_ppu::FrameNumber + 1;
    Backend->ShotAt = nes_ppu::FrameNumber + 2;
    Backend->StopAt = nes_ppu::FrameNumber + Frames;
    uint64_t start = nes_ppu::FrameNumber;
    nes::Running = 1;
    Vc6502::CpuRun(Vc6502::Cpu);
    if (nes_ppu::FrameNumber - start != Frames) farsk_fuzz::Fail("the game did not run on");
    if (Backend->LoadAt) farsk_fuzz::Fail("the state was never loaded");
    if (Backend->ShotAt) farsk_fuzz::Fail("no screenshot was taken");
  } else {
    TakeScreenshot();
  }

  nes::CloseCartridge();
  const std::string save = battery ? sav : st;
  if (!Readable(FileKind)) {
    // Refused: what stands at the name and what a link there names stay.
    struct stat now = KindAt(save);
    if ((now.st_mode & S_IFMT) != (made.st_mode & S_IFMT) || now.st_ino != made.st_ino) {
      farsk_fuzz::Fail("a save that was refused was replaced");
    }
    struct stat target = KindAt(Kept);
    if ((target.st_mode & S_IFMT) != (kept.st_mode & S_IFMT) || target.st_ino != kept.st_ino ||
        target.st_mtim.tv_nsec != kept.st_mtim.tv_nsec || target.st_mtim.tv_sec != kept.st_mtim.tv_sec) {
      farsk_fuzz::Fail("the file a refused link names was touched");
    }
  } else {
    // Written in full; through a link of its own name, where it points.
    std::string written = FileKind == Kind::LinkToSameName ? own : save;
    if (platform::ReadWholeFile(written).size() != (battery ? Area : 3 * Area)) farsk_fuzz::Fail("the save is not whole");
    if (written == own && !S_ISLNK(KindAt(save).st_mode)) farsk_fuzz::Fail("the link to the save was replaced");
  }
  if (platform::ReadWholeFile(Victim) != VictimBytes) farsk_fuzz::Fail("the user's file was written through a link");
  Backend->Boxes.clear();
  return 0;
}
