// Random wait-loop cartridges (fuzz/wait_loop_cartridge.h), a fixed number
// of them drawn from seeds: each runs through the plain interpreter and the
// fast run loop, with buttons held on both pads, and the machine must be
// the same at the end of every frame. A failure names the seed and what
// the cartridge does; the fuzz target fuzz_wait_loops explores further.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/frame_digests.h"
#include "temp_folder.h"
#include "wait_loop_cartridge.h"

namespace {

constexpr int Frames = 40;
constexpr int Shards = 10;
constexpr int CasesPerShard = 40;

class GeneratedWaitLoops : public testing::TestWithParam<int> {};

TEST_P(GeneratedWaitLoops, EveryFrameAsInThePlainInterpreter) {
  farsk_test::TempFolder folder;
  int recorded = 0;
  for (int i = 0; i < CasesPerShard; ++i) {
    const uint64_t seed = static_cast<uint64_t>(GetParam() * CasesPerShard + i + 1);
    farsk_fuzz::Choices choices(seed);
    const farsk_fuzz::WaitLoopCartridge cart = farsk_fuzz::MakeWaitLoopCartridge(choices, Frames);
    const std::string rom = folder / ("wait" + std::to_string(seed) + ".nes");
    farsk_test::WriteBytes(rom, cart.Image);
    auto held = [](const std::vector<uint8_t>& buttons) {
      return [&buttons](uint64_t frame) { return frame >= 1 && frame <= buttons.size() ? buttons[frame - 1] : 0; };
    };
    fixture::DigestRun run{rom, true, Frames, cart.CyclesPerLine, held(cart.PadOne), held(cart.PadTwo)};
    const fixture::DigestRunResult plain = fixture::DigestsInChild(run);
    run.Plain = false;
    const fixture::DigestRunResult fast = fixture::DigestsInChild(run);
    EXPECT_EQ(fixture::FirstFrameApart(plain, fast, Frames), "") << "seed " << seed << ": " << cart.Description;
    recorded += fast.Recorded;
  }
  // Most cartridges wait in a loop the fast loop records: otherwise the
  // generator has stopped making the loops this is about.
  EXPECT_GE(recorded, CasesPerShard / 2) << "of " << CasesPerShard << " cartridges";
}

INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedWaitLoops, testing::Range(0, Shards));

}  // namespace
