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
#include "fixtures/shared_roms.h"
#include "input/joypad.h"
#include "nes/cartridge.h"
#include "nes/machine.h"
#include "nes/memory.h"
#include "nes_mmc/boards.h"
#include "nes_mmc/mapper.h"
#include "nes_ppu/palette.h"
#include "nes_ppu/ppu.h"
#include "nes_ppu/sequencer.h"
#include "platform/midi.h"
#include "platform/headless/headless_backend.h"
#include "platform/window.h"
#include "runner.h"
#include "snd/midi_voices.h"
#include "snd/sound.h"
#include "Vc6502/cpu.h"

namespace {

constexpr uint64_t Frames = 1200;

// What is compared, one hash each.
enum Part { Registers, WorkRam, SaveRam, VideoMemory, SpriteMemory, Picture, SoundAndPads, Mapper, FrameBuffer, Midi, PartCount };
const char* const PartNames[PartCount] = {
    "CPU registers and budget", "WorkRam area", "SaveRam area", "VideoMemory area", "SpriteMemory area",
    "picture registers and sequencer", "sound registers, voices and pads", "bank windows and mapper registers",
    "frame buffer", "MIDI messages"};

struct Digest {
  uint64_t Parts[PartCount];
};

class Hash {
 public:
  void Bytes(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (; n >= 8; n -= 8, p += 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      Word(w);
    }
    for (; n > 0; --n, ++p) Word(*p);
  }
  template <typename T>
  void Value(const T& v) {
    Bytes(&v, sizeof v);
  }
  void Word(uint64_t w) {
    h_ = (h_ ^ w) * 0x9E3779B97F4A7C15ull;
    h_ ^= h_ >> 29;
  }
  uint64_t Result() const { return h_; }

 private:
  uint64_t h_ = 0xCBF29CE484222325ull;
};

// A window pointer as an offset into the memory it shows, the same in every
// process whatever address the image was given.
uint64_t Offset(const uint8_t* window, const uint8_t* base) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(window) - reinterpret_cast<uintptr_t>(base));
}

Digest TakeDigest(const platform::MidiRecorder& midi) {
  Digest d{};
  {
    const auto& c = Vc6502::Cpu;
    Hash h;
    for (uint64_t v : {uint64_t{c.A}, uint64_t{c.P}, uint64_t{c.X}, uint64_t{c.Y}, uint64_t{c.S}, uint64_t{c.PC}}) h.Word(v);
    h.Value(c.CyclesPerLine);
    h.Value(c.CycleBudget);
    d.Parts[Registers] = h.Result();
  }
  const std::pair<Part, const uint8_t*> areas[] = {
      {WorkRam, nes::WorkRam}, {SaveRam, nes::SaveRam}, {VideoMemory, nes::VideoMemory}, {SpriteMemory, nes::SpriteMemory}};
  for (const auto& [part, area] : areas) {
    Hash h;
    h.Bytes(area, nes::AreaSize);
    d.Parts[part] = h.Result();
  }
  {
    using namespace nes_ppu;
    Hash h;
    h.Bytes(PpuRegisters, sizeof PpuRegisters);
    for (int v : {int{VramAddress}, int{VramFirstRead}, int{ScrollToggle}, int{PendingScrollX}, int{PendingScrollY},
                  int{ScrollX}, int{ScrollY}, int{ScrollChanged}, Scanline, BandStart, FrameSkip, FrameSkipCounter,
                  SpriteZeroLine}) {
      h.Value(v);
    }
    d.Parts[Picture] = h.Result();
  }
  {
    Hash h;
    h.Bytes(nes::IoRegisters, sizeof nes::IoRegisters);
    h.Bytes(snd::LengthCounters, sizeof snd::LengthCounters);
    h.Value(snd::LengthDivider);
    for (const int* voice : {snd::VoiceFrequency, snd::VoiceVolume, snd::VoiceNote, snd::VoiceBend, snd::VoiceLevel}) {
      h.Bytes(voice, 4 * sizeof(int));
    }
    h.Bytes(input::PadState, sizeof input::PadState);
    h.Bytes(input::PadShift, sizeof input::PadShift);
    d.Parts[SoundAndPads] = h.Result();
  }
  {
    Hash h;
    for (int i = 3; i < 8; ++i) h.Word(Offset(nes::PrgWindows[i], i == 3 ? nes::SaveRam : nes::PrgRom));
    const uint8_t* chr = nes::ChrCount > 0 ? nes::ChrRom : nes::VideoMemory;
    for (int i = 0; i < 8; ++i) h.Word(Offset(nes::ChrWindows[i], chr));
    h.Value(nes::MirrorOffset);
    h.Value(nes_mmc::IrqCounter);
    h.Value(nes_mmc::IrqLatch);
    h.Value(nes_mmc::IrqEnabled);
    h.Bytes(nes_mmc::Mmc1Registers, sizeof nes_mmc::Mmc1Registers);
    h.Value(nes_mmc::Mmc1ShiftCount);
    h.Value(nes_mmc::Mmc1ShiftValue);
    h.Value(nes_mmc::Mmc3Command);
    h.Value(nes_mmc::Mmc3ChrInvert);
    h.Bytes(nes_mmc::Mapper9Latch, sizeof nes_mmc::Mapper9Latch);
    h.Bytes(nes_mmc::Mapper10Latch, sizeof nes_mmc::Mapper10Latch);
    h.Bytes(nes_mmc::Mapper18Registers, sizeof nes_mmc::Mapper18Registers);
    d.Parts[Mapper] = h.Result();
  }
  {
    Hash h;
    for (int y = 0; y < nes_ppu::FrameHeight; ++y) h.Bytes(nes_ppu::FrameBuffer->Line(y), nes_ppu::FrameWidth);
    d.Parts[FrameBuffer] = h.Result();
  }
  {
    Hash h;
    h.Value(midi.Messages.size());
    h.Bytes(midi.Messages.data(), midi.Messages.size() * sizeof(uint32_t));
    h.Value(midi.Resets);
    d.Parts[Midi] = h.Result();
  }
  return d;
}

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
