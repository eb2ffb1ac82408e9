// Arbitrary bytes opened as a cartridge file: loaded, started and run for 30
// frames through the same path as the runner and the desktop program.
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_common.h"
#include "nes/cartridge.h"
#include "nes/machine.h"
#include "nes/rom.h"
#include "platform/headless/headless_backend.h"
#include "platform/window.h"
#include "headless_start.h"
#include "runner.h"

namespace {
constexpr uint64_t Frames = 30;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  farsk_tools::StartHeadless();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string rom = farsk_fuzz::ScratchFolder() + "Fuzz.nes";
  const std::string battery = farsk_fuzz::ScratchFolder() + "Fuzz.sav";
  // Every input starts from the same files: no battery of an earlier input.
  std::remove(battery.c_str());
  farsk_fuzz::WriteFileOrDie(rom, data, size);

  farsk_tools::RunOptions options;
  options.Rom = rom;
  options.Frames = Frames;
  farsk_tools::RunResult result = farsk_tools::Run(options);
  if (result.ExitCode == 0 && result.Frames != Frames) farsk_fuzz::Fail("a started cartridge did not run its frames");
  if (result.ExitCode != 0 && nes::Running) farsk_fuzz::Fail("a refused cartridge left the emulation running");

  nes::CloseCartridge();  // writes the battery file when the header asks for one
  if (nes::CartridgeLoaded()) farsk_fuzz::Fail("closing left a cartridge loaded");
  static_cast<platform::HeadlessBackend&>(platform::CurrentBackend()).Boxes.clear();
  return 0;
}
