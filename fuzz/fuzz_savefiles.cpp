// State and battery files of any length and contents, and of any kind. The
// first input byte chooses the file (bit 0 clear: state file, set: battery
// file) and what stands at its name (bits 1-3: a regular file, a link to a
// file elsewhere, a link to nothing, a FIFO, a folder, a link to a FIFO);
// the rest is the file's contents. Beside the cartridge, links named as the
// temporary files of the two files once were point to a file of the user.
//
// A state file is loaded from the frame's message pump while the fixture
// runs, as the load command does; a battery file is read when the cartridge
// starts. A file that can be read must fill exactly what it holds, and the
// game must run on; anything that is not a regular file is refused at once
// with "not a regular file", touches no memory, and a battery file that
// could not be read is never written. The user's file never changes.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz_common.h"
#include "nes/cartridge.h"
#include "nes/machine.h"
#include "nes/savestate.h"
#include "nes_ppu/sequencer.h"
#include "platform/files.h"
#include "platform/headless/headless_backend.h"
#include "platform/window.h"
#include "runner.h"
#include "Vc6502/cpu.h"

namespace {

constexpr uint64_t Frames = 4;
constexpr size_t Area = nes::AreaSize;

enum class Kind { Regular, LinkToFile, LinkToNothing, Fifo, Folder, LinkToFifo, Count };

const uint8_t* Contents = nullptr;
size_t Length = 0;
Kind FileKind = Kind::Regular;

bool Readable(Kind kind) { return kind == Kind::Regular || kind == Kind::LinkToFile; }
bool Odd(Kind kind) { return kind == Kind::Fifo || kind == Kind::Folder || kind == Kind::LinkToFifo; }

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

class Pump : public platform::HeadlessBackend {
 public:
  uint64_t StopAt = 0;
  uint64_t LoadAt = 0;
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
        if (Odd(FileKind) && e.Reason() != platform::NotRegularFile) farsk_fuzz::Fail("an odd state file gave another reason");
      }
      if (loaded && !Readable(FileKind)) farsk_fuzz::Fail("a state file that is not a file was loaded");
      // A short file leaves the rest of that area and the later areas as
      // they were; a state file refused touches nothing.
      CheckAreas(0xA5, loaded);
    }
    if (nes_ppu::FrameNumber >= StopAt) nes::Running = 0;
  }
};

Pump* Backend = nullptr;
std::string Folder, Rom, Kept, Victim;
std::vector<uint8_t> VictimBytes;

void Clear(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

// Puts the file's contents, or something else, at path.
void Make(const std::string& path) {
  switch (FileKind) {
    case Kind::Regular:
      farsk_fuzz::WriteFileOrDie(path, Contents, Length);
      break;
    case Kind::LinkToFile:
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
    case Kind::LinkToFifo:
      if (::mkfifo(Kept.c_str(), 0644) != 0 || ::symlink("kept/file", path.c_str()) != 0) farsk_fuzz::Fail("mkfifo");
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
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  bool battery = data[0] & 1;
  FileKind = static_cast<Kind>(((data[0] >> 1) & 7) % static_cast<int>(Kind::Count));
  Contents = data + 1;
  Length = size - 1;
  const std::string sav = Folder + "Game.sav";
  const std::string st = Folder + "Game.st";
  for (const std::string& path : {sav, st, Kept}) Clear(path);
  Make(battery ? sav : st);
  const struct stat made = KindAt(battery ? sav : st);

  bool started = false;
  try {
    started = static_cast<bool>(nes::PrepareCartridge(Rom));
  } catch (const platform::IoError& e) {
    if (!battery || Readable(FileKind)) farsk_fuzz::Fail("a readable battery file, or none, raised an error");
    if (Odd(FileKind) && e.Reason() != platform::NotRegularFile) farsk_fuzz::Fail("an odd battery file gave another reason");
  }
  if (battery && Odd(FileKind) && started) farsk_fuzz::Fail("a cartridge whose battery file is not a file started");
  if (battery && !Odd(FileKind) && !started) farsk_fuzz::Fail("the fixture did not start");
  if (started) {
    if (battery) {
      size_t filled = Readable(FileKind) ? Length : 0;
      for (size_t i = 0; i < Area; ++i) {
        if (nes::SaveRam[i] != (i < filled ? Contents[i] : 0)) farsk_fuzz::Fail("cartridge RAM does not hold the battery file");
      }
    } else {
      Backend->LoadAt = nes_ppu::FrameNumber + 1;
    }
    Backend->StopAt = nes_ppu::FrameNumber + Frames;
    uint64_t start = nes_ppu::FrameNumber;
    nes::Running = 1;
    Vc6502::CpuRun(Vc6502::Cpu);
    if (nes_ppu::FrameNumber - start != Frames) farsk_fuzz::Fail("the game did not run on");
    if (!battery && Backend->LoadAt) farsk_fuzz::Fail("the state was never loaded");
  }

  nes::CloseCartridge();
  if (battery && Odd(FileKind)) {
    struct stat now = KindAt(sav);
    if ((now.st_mode & S_IFMT) != (made.st_mode & S_IFMT) || now.st_ino != made.st_ino) {
      farsk_fuzz::Fail("a battery file that could not be read was replaced");
    }
  } else {
    // Written in full; through a link, where the link points.
    std::string written = battery && (FileKind == Kind::LinkToFile || FileKind == Kind::LinkToNothing) ? Kept : sav;
    if (platform::ReadWholeFile(written).size() != Area) farsk_fuzz::Fail("the battery file is not the whole cartridge RAM");
    if (written == Kept && !S_ISLNK(KindAt(sav).st_mode)) farsk_fuzz::Fail("the link to the battery file was replaced");
  }
  if (platform::ReadWholeFile(Victim) != VictimBytes) farsk_fuzz::Fail("the user's file was written through a link");
  Backend->Boxes.clear();
  return 0;
}
