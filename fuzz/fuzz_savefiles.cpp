// State and battery files of any length and contents. The first input byte
// chooses the file (even: state file, odd: battery file), the rest is the
// file. A state file is loaded from the frame's message pump while the
// fixture runs, as the load command does; a battery file is read when the
// cartridge starts. Both must fill exactly what the file holds, and the game
// must run on.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz_common.h"
#include "nes/cartridge.h"
#include "nes/machine.h"
#include "nes/savestate.h"
#include "nes_ppu/sequencer.h"
#include "platform/files.h"
#include "platform/window.h"
#include "runner.h"
#include "Vc6502/cpu.h"

namespace {

constexpr uint64_t Frames = 4;
constexpr size_t Area = nes::AreaSize;

const uint8_t* Contents = nullptr;
size_t Length = 0;

// The state file reaches each area from where the previous one stopped; a
// short file leaves the rest of that area and the later areas as they were.
void CheckStateLoaded(uint8_t before) {
  uint8_t* areas[3] = {nes::WorkRam, nes::SpriteMemory, nes::VideoMemory};
  for (size_t a = 0; a < 3; ++a) {
    for (size_t i = 0; i < Area; ++i) {
      size_t at = a * Area + i;
      uint8_t expected = at < Length ? Contents[at] : before;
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
      nes::LoadState();
      CheckStateLoaded(0xA5);
    }
    if (nes_ppu::FrameNumber >= StopAt) nes::Running = 0;
  }
};

Pump* Backend = nullptr;
std::string Rom;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  farsk_tools::StartHeadless();
  static Pump pump;
  Backend = &pump;
  platform::SetBackend(Backend);
  Rom = farsk_fuzz::ScratchFolder() + "Game.nes";
  std::vector<uint8_t> image = platform::ReadWholeFile(FARSK_FUZZ_CARTRIDGE);
  farsk_fuzz::WriteFileOrDie(Rom, image.data(), image.size());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  bool battery = data[0] & 1;
  Contents = data + 1;
  Length = size - 1;
  const std::string sav = farsk_fuzz::ScratchFolder() + "Game.sav";
  const std::string st = farsk_fuzz::ScratchFolder() + "Game.st";
  std::remove(sav.c_str());
  std::remove(st.c_str());
  farsk_fuzz::WriteFileOrDie(battery ? sav : st, Contents, Length);

  if (!nes::PrepareCartridge(Rom)) farsk_fuzz::Fail("the fixture did not start");
  if (battery) {
    for (size_t i = 0; i < Area; ++i) {
      if (nes::SaveRam[i] != (i < Length ? Contents[i] : 0)) farsk_fuzz::Fail("cartridge RAM does not hold the battery file");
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

  nes::CloseCartridge();
  if (platform::ReadWholeFile(sav).size() != Area) farsk_fuzz::Fail("the battery file is not the whole cartridge RAM");
  Backend->Boxes.clear();
  return 0;
}
