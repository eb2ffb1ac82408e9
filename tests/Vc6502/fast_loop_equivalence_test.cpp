// The fast run loop (threaded, with its shortcuts) against the plain
// interpreter of the observed loop, one instruction at a time: every public
// cartridge runs 1200 frames with buttons pressed through both, and at the
// end of every frame the registers, every memory area, the picture and
// sound state, the bank windows, the frame buffer and the MIDI messages so
// far must be the same.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixtures/child_run.h"
#include "fixtures/machine_digest.h"
#include "fixtures/shared_roms.h"
#include "input/joypad.h"
#include "nes/cartridge.h"
#include "nes/machine.h"
#include "nes_ppu/sequencer.h"
#include "platform/headless/headless_backend.h"
#include "platform/midi.h"
#include "platform/window.h"
#include "runner.h"
#include "Vc6502/cpu.h"

namespace {

constexpr uint64_t Frames = 1200;

using fixture::Digest;
using fixture::PartCount;
using fixture::PartNames;
using fixture::TakeDigest;

// Buttons held during frames of the run, so that title screens are left and
// games move; the same for both loops.
struct Press {
  uint64_t First, Last;
  std::vector<input::PadButton> Buttons;
};
const std::vector<Press>& Presses() {
  using namespace input;
  static const std::vector<Press> presses = {
      {30, 40, {PadStart}},   {90, 100, {PadStart}},         {150, 170, {PadA}},           {200, 260, {PadRight}},
      {300, 320, {PadStart}}, {400, 420, {PadB}},            {500, 560, {PadLeft, PadA}},  {700, 710, {PadSelect}},
      {800, 830, {PadDown}},  {900, 905, {PadStart}},        {1000, 1060, {PadUp, PadB}}, {1100, 1110, {PadStart}}};
  return presses;
}

// At the end of every frame (its message pump): the digest, then the keys
// for the next frame; stops the run after Frames frames.
class FrameRecorder : public platform::HeadlessBackend {
 public:
  std::vector<Digest> Digests;
  platform::MidiRecorder Midi;
  uint64_t FirstFrame = 0;
  uint64_t Seen = ~0ull;

  void ProcessEvents() override {
    const uint64_t frame = nes_ppu::FrameNumber - FirstFrame;
    if (frame == Seen) return;
    Seen = frame;
    if (frame > 0) Digests.push_back(TakeDigest(Midi));
    for (input::PadButton b : {input::PadUp, input::PadDown, input::PadLeft, input::PadRight, input::PadA, input::PadB,
                               input::PadStart, input::PadSelect}) {
      bool down = false;
      for (const Press& p : Presses()) {
        if (frame + 1 >= p.First && frame + 1 <= p.Last) {
          for (input::PadButton pressed : p.Buttons) down = down || pressed == b;
        }
      }
      platform::SetKeyDown(input::PadKeys[0][b], down);
    }
    if (frame >= Frames) nes::Running = 0;
  }
};

bool Always(const Vc6502::CpuRegisters&, void*) { return true; }

// Runs the cartridge in a child process, so that each run starts from a
// fresh machine, and returns the digests of its frames.
std::vector<Digest> RunInChild(const std::string& rom, bool plain) {
  std::vector<uint8_t> bytes = fixture::InChild([&] {
    farsk_tools::StartHeadless();
    static FrameRecorder recorder;
    recorder.KeepFrames = false;
    platform::SetBackend(&recorder);
    platform::SetMidiSink(&recorder.Midi);
    if (!nes::PrepareCartridge(rom)) return std::vector<uint8_t>{};
    recorder.FirstFrame = nes_ppu::FrameNumber;
    recorder.ProcessEvents();
    nes::Running = 1;
    if (plain) {
      Vc6502::CpuRunObserved(Vc6502::Cpu, Always, nullptr);
    } else {
      Vc6502::CpuRun(Vc6502::Cpu);
    }
    const auto* begin = reinterpret_cast<const uint8_t*>(recorder.Digests.data());
    return std::vector<uint8_t>(begin, begin + recorder.Digests.size() * sizeof(Digest));
  });
  std::vector<Digest> digests(bytes.size() / sizeof(Digest));
  std::memcpy(digests.data(), bytes.data(), digests.size() * sizeof(Digest));
  return digests;
}

void ExpectSameFrames(const std::string& rom) {
  std::vector<Digest> plain = RunInChild(rom, true);
  std::vector<Digest> fast = RunInChild(rom, false);
  ASSERT_EQ(plain.size(), Frames) << rom << " did not run " << Frames << " frames in the plain interpreter";
  ASSERT_EQ(fast.size(), Frames) << rom << " did not run " << Frames << " frames in the fast loop";
  for (size_t frame = 0; frame < Frames; ++frame) {
    for (int part = 0; part < PartCount; ++part) {
      ASSERT_EQ(plain[frame].Parts[part], fast[frame].Parts[part])
          << rom << ": at the end of frame " << frame + 1 << " the " << PartNames[part] << " differ";
    }
  }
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
