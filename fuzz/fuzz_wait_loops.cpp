// Wait-loop cartridges made from the input's bytes (wait_loop_cartridge.h),
// each run through the plain interpreter and through the fast run loop
// from power-on: the machine must be the same at the end of every frame.
#include <cstdint>
#include <cstdio>
#include <string>

#include "fixtures/frame_digests.h"
#include "fuzz_common.h"
#include "main/power_on.h"
#include "wait_loop_cartridge.h"

namespace {
constexpr int Frames = 30;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  farsk_fuzz::Choices choices(data, size);
  const farsk_fuzz::WaitLoopCartridge cart = farsk_fuzz::MakeWaitLoopCartridge(choices, Frames);
  const std::string rom = farsk_fuzz::ScratchFolder() + "Wait.nes";
  farsk_fuzz::WriteFileOrDie(rom, cart.Image.data(), cart.Image.size());
  auto held = [](const std::vector<uint8_t>& buttons) {
    return [&buttons](uint64_t frame) -> uint8_t {
      return frame >= 1 && frame <= buttons.size() ? buttons[frame - 1] : 0;
    };
  };
  fixture::DigestRun run{rom, true, Frames, cart.CyclesPerLine, held(cart.PadOne), held(cart.PadTwo)};
  front::BackToPowerOn();
  const fixture::DigestRunResult plain = fixture::RunForDigests(run);
  run.Plain = false;
  front::BackToPowerOn();
  const fixture::DigestRunResult fast = fixture::RunForDigests(run);
  const std::string apart = fixture::FirstFrameApart(plain, fast, Frames);
  if (!apart.empty()) {
    std::fprintf(stderr, "%s: %s\n", cart.Description.c_str(), apart.c_str());
    farsk_fuzz::Fail("the fast run loop and the plain interpreter part");
  }
  return 0;
}
