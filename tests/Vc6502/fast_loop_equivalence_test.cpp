// The fast run loop (threaded, with its shortcuts) against the plain
// interpreter of the observed loop, one instruction at a time: every public
// cartridge runs 1200 frames with buttons pressed through both, and at the
// end of every frame the registers, every memory area, the picture and
// sound state, the bank windows, the frame buffer and the MIDI messages so
// far must be the same.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/frame_digests.h"
#include "fixtures/shared_roms.h"

namespace {

constexpr uint64_t Frames = 1200;

// Buttons held during frames of the run, so that title screens are left and
// games move; the same for both loops.
struct Press {
  uint64_t First, Last;
  uint8_t Buttons;  // console bit order
};
constexpr uint8_t A = 0x01, B = 0x02, Select = 0x04, Start = 0x08, Up = 0x10, Down = 0x20, Left = 0x40, Right = 0x80;
constexpr Press Presses[] = {{30, 40, Start},   {90, 100, Start},  {150, 170, A},        {200, 260, Right},
                             {300, 320, Start}, {400, 420, B},     {500, 560, Left | A}, {700, 710, Select},
                             {800, 830, Down},  {900, 905, Start}, {1000, 1060, Up | B}, {1100, 1110, Start}};

uint8_t Held(uint64_t frame) {
  uint8_t buttons = 0;
  for (const Press& p : Presses) {
    if (frame >= p.First && frame <= p.Last) buttons |= p.Buttons;
  }
  return buttons;
}

void ExpectSameFrames(const std::string& rom) {
  fixture::DigestRun run{rom, true, Frames, 100, Held, nullptr};
  const fixture::DigestRunResult plain = fixture::DigestsInChild(run);
  run.Plain = false;
  const fixture::DigestRunResult fast = fixture::DigestsInChild(run);
  EXPECT_EQ(fixture::FirstFrameApart(plain, fast, Frames), "") << rom;
}

TEST(FastLoopEquivalence, TheSharedRomsArePresent) {
  if (!fixture::SharedRomsPresent()) GTEST_SKIP() << FARSK_SHARED_ROMS << " is absent: the public cartridges are skipped";
  EXPECT_FALSE(fixture::SharedRoms().empty()) << "no .nes file under " << FARSK_SHARED_ROMS;
}

TEST(FastLoopEquivalence, OurDemoCartridge) { ExpectSameFrames(std::string(FARSK_CART_DIR) + "/farsk_demo.nes"); }

class FastLoopOnSharedRom : public testing::TestWithParam<std::string> {};

TEST_P(FastLoopOnSharedRom, EveryFrameAsInThePlainInterpreter) {
  ExpectSameFrames(std::string(FARSK_SHARED_ROMS) + "/" + GetParam());
}

INSTANTIATE_TEST_SUITE_P(Public, FastLoopOnSharedRom, testing::ValuesIn(fixture::SharedRoms()), fixture::RomTestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FastLoopOnSharedRom);

}  // namespace
