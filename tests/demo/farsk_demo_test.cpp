// The demo cartridge: it keeps running, its status bar stays still over a
// playfield that scrolls, its objects move, pad 1 moves the character, and
// its tune reaches all four sound channels.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fixtures/midi_sink.h"
#include "input/joypad.h"
#include "nes/areas.h"
#include "nes/cartridge.h"
#include "nes/machine.h"
#include "nes/memory.h"
#include "nes_ppu/frame_buffer.h"
#include "nes_ppu/ppu.h"
#include "nes_ppu/render.h"
#include "nes_ppu/sequencer.h"
#include "nes_ppu/state.h"
#include "platform/framebuffer.h"
#include "platform/midi.h"
#include "platform/headless/headless_backend.h"
#include "platform/window.h"
#include "headless_start.h"
#include "runner.h"
#include "snd/midi_voices.h"
#include "snd/state.h"
#include "Vc6502/cpu.h"
#include "Vc6502/state.h"

namespace {

const std::string DemoPath = std::string(FARSK_CART_DIR) + "/farsk_demo.nes";

// Where the demo keeps its objects in sprite memory.
constexpr int PlayerSprite = 1;  // four sprites, top left first
constexpr int FirstBall = 5;
constexpr int Balls = 6;
constexpr int FirstLetter = 11;
constexpr int PlayfieldTop = 32;  // the bar covers lines 0-31
// Frames after which the demo has set up its picture and runs its loop.
constexpr uint64_t Settled = 8;

// A pad-1 button held in frames First-Last: the program reads it from the
// vertical blank of frame First to that of frame Last.
struct Hold {
  uint64_t First;
  uint64_t Last;
  input::Button Button;
};

struct SoundWrite {
  uint64_t Frame;
  uint16_t Address;
  uint8_t Value;
};

struct FrameRecord {
  std::array<uint8_t, 256> Sprites{};  // sprite memory during the frame
  int BarScroll = -1;    // horizontal scroll in force on line 10
  int FieldScroll = -1;  // on line 100, with the base nametable as bit 8
};

struct Picture {
  uint64_t Frame;
  std::vector<uint8_t> Pixels;  // 320 x 240
  uint8_t At(int x, int y) const { return Pixels[static_cast<size_t>(y) * nes_ppu::FrameWidth + x]; }
};

// Runs the demo in-process and watches it: every frame's sprites and scroll,
// every store to the sound registers, every presented picture.
class DemoRun : public platform::HeadlessBackend {
 public:
  uint64_t Frames = 0;
  std::vector<Hold> Holds;
  std::vector<FrameRecord> Record;
  std::vector<SoundWrite> Writes;
  std::vector<Picture> Pictures;

  // However a run ends, the program is not left with this backend.
  ~DemoRun() override { platform::SetBackend(nullptr); }

  // Frames are counted from 0 as the demo's line 240 passes.
  uint64_t Frame() const { return nes_ppu::FrameNumber - first_; }

  void Go() {
    farsk_tools::StartHeadless();
    platform::SetBackend(this);
    ASSERT_TRUE(nes::PrepareCartridge(DemoPath)) << DemoPath;
    first_ = nes_ppu::FrameNumber;
    Record.assign(Frames + 2, FrameRecord{});
    nes::Running = 1;
    Vc6502::CpuRunObserved(Vc6502::Cpu, &DemoRun::Observe, this);
    nes::Running = 0;
    platform::SetBackend(nullptr);
    ASSERT_EQ(Frame(), Frames) << "the run loop stopped early";
  }

  void ProcessEvents() override {
    uint64_t frame = Frame();
    if (frame == seen_) return;
    seen_ = frame;
    std::copy(nes::SpriteMemory, nes::SpriteMemory + 256, Record[frame].Sprites.begin());
    input::SetButtons(0, Held(frame));
    if (frame >= Frames) nes::Running = 0;
  }

  void Present(platform::Window& window, const platform::FastDib& dib, int x, int y) override {
    platform::HeadlessBackend::Present(window, dib, x, y);
    Picture p{Frame(), {}};
    for (int line = 0; line < nes_ppu::FrameHeight; ++line) {
      const uint8_t* row = dib.Line(line);
      p.Pixels.insert(p.Pixels.end(), row, row + nes_ppu::FrameWidth);
    }
    Pictures.push_back(std::move(p));
  }

  const FrameRecord& At(uint64_t frame) const { return Record.at(frame); }
  int SpriteByte(uint64_t frame, int sprite, int byte) const { return At(frame).Sprites[4 * sprite + byte]; }

 private:
  uint64_t first_ = 0;
  uint64_t seen_ = ~uint64_t{0};

  uint8_t Held(uint64_t frame) const {
    uint8_t bits = 0;
    for (const Hold& h : Holds) {
      if (frame >= h.First && frame <= h.Last) bits |= input::Bit(h.Button);
    }
    return bits;
  }

  // The address and value of a store about to execute, for the store
  // instructions that can reach $4000-$4017.
  static bool StoreOf(const Vc6502::CpuRegisters& cpu, uint16_t& address, uint8_t& value) {
    uint8_t op = nes::CpuFetch(cpu.PC);
    uint16_t absolute = static_cast<uint16_t>(nes::CpuFetch(cpu.PC + 1) | nes::CpuFetch(cpu.PC + 2) << 8);
    uint8_t zp = nes::CpuFetch(cpu.PC + 1);
    auto pointer = [](uint8_t at) {
      return static_cast<uint16_t>(nes::WorkRam[at] | nes::WorkRam[static_cast<uint8_t>(at + 1)] << 8);
    };
    switch (op) {
      case 0x8D: address = absolute; value = cpu.A; return true;
      case 0x9D: address = static_cast<uint16_t>(absolute + cpu.X); value = cpu.A; return true;
      case 0x99: address = static_cast<uint16_t>(absolute + cpu.Y); value = cpu.A; return true;
      case 0x91: address = static_cast<uint16_t>(pointer(zp) + cpu.Y); value = cpu.A; return true;
      case 0x81: address = pointer(static_cast<uint8_t>(zp + cpu.X)); value = cpu.A; return true;
      case 0x8E: address = absolute; value = cpu.X; return true;
      case 0x8C: address = absolute; value = cpu.Y; return true;
      default: return false;
    }
  }

  static bool Observe(const Vc6502::CpuRegisters& cpu, void* context) {
    auto* run = static_cast<DemoRun*>(context);
    uint64_t frame = run->Frame();
    if (frame < run->Record.size()) {
      FrameRecord& r = run->Record[frame];
      if (nes_ppu::Scanline == 10) r.BarScroll = nes_ppu::ScrollX;
      if (nes_ppu::Scanline == 100) r.FieldScroll = nes_ppu::ScrollX | (nes_ppu::PpuRegisters[0] & 1) << 8;
    }
    uint16_t address = 0;
    uint8_t value = 0;
    if (StoreOf(cpu, address, value) && address >= 0x4000 && address <= 0x4017) {
      run->Writes.push_back({frame, address, value});
    }
    return true;
  }
};

TEST(FarskDemo, RunsSixHundredFramesThroughTheRunner) {
  farsk_tools::RunOptions options;
  options.Rom = DemoPath;
  options.Frames = 600;
  options.Presses = {{100, 200, 0x80}, {300, 340, 0x40}};  // right, then left
  farsk_tools::RunResult result = farsk_tools::Run(options);
  EXPECT_EQ(result.ExitCode, 0) << result.Error;
  EXPECT_EQ(result.Frames, 600u);
  // Still in its frame loop: the character took the presses.
  EXPECT_EQ(nes::SpriteMemory[4 * PlayerSprite + 3], 120 + 101 - 41);
}

// The bar is drawn unscrolled and the playfield's scroll moves on by one
// pixel a frame through the 512 pixels of the two nametables.
TEST(FarskDemo, BarStaysStillWhilePlayfieldScrolls) {
  DemoRun run;
  run.Frames = 600;
  run.Go();
  for (uint64_t f = Settled; f < run.Frames; ++f) {
    ASSERT_EQ(run.At(f).BarScroll, 0) << "frame " << f;
    ASSERT_GE(run.At(f).FieldScroll, 0) << "frame " << f << ": no line 100";
    ASSERT_EQ(run.At(f).FieldScroll, (run.At(f - 1).FieldScroll + 1) % 512) << "frame " << f;
  }
  std::set<int> seen;
  for (uint64_t f = Settled; f < run.Frames; ++f) seen.insert(run.At(f).FieldScroll);
  EXPECT_EQ(seen.size(), 512u) << "every scroll position, bit 8 included, comes round";
}

TEST(FarskDemo, StartStopsAndRestartsTheScroll) {
  DemoRun run;
  run.Frames = 200;
  run.Holds = {{60, 61, input::ButtonStart}, {120, 121, input::ButtonStart}};
  run.Go();
  const int stopped = run.At(70).FieldScroll;
  for (uint64_t f = 70; f < 120; ++f) ASSERT_EQ(run.At(f).FieldScroll, stopped) << "frame " << f;
  EXPECT_NE(run.At(130).FieldScroll, stopped);
  EXPECT_EQ(run.At(190).FieldScroll, (run.At(180).FieldScroll + 10) % 512);
}

// Pad 1 moves the character by a pixel a frame, two with B held; its other
// coordinate stays put and its four sprites stay together.
TEST(FarskDemo, PadMovesTheCharacter) {
  struct Case {
    std::vector<input::Button> Buttons;
    int Byte;  // 0: Y, 3: X
    int Step;  // per frame held
  };
  const Case cases[] = {
      {{input::ButtonRight}, 3, 1}, {{input::ButtonLeft}, 3, -1}, {{input::ButtonDown}, 0, 1},
      {{input::ButtonUp}, 0, -1},   {{input::ButtonRight, input::ButtonB}, 3, 2}, {{input::ButtonUp, input::ButtonB}, 0, -2},
  };
  for (const Case& c : cases) {
    DemoRun run;
    run.Frames = 170;
    for (input::Button b : c.Buttons) run.Holds.push_back({100, 129, b});
    run.Go();
    const int other = 3 - c.Byte;
    int before = run.SpriteByte(90, PlayerSprite, c.Byte);
    int after = run.SpriteByte(160, PlayerSprite, c.Byte);
    EXPECT_EQ(after - before, 30 * c.Step) << "button " << c.Buttons[0] << ", byte " << c.Byte;
    EXPECT_EQ(run.SpriteByte(160, PlayerSprite, other), run.SpriteByte(90, PlayerSprite, other));
    for (int f : {90, 160}) {
      EXPECT_EQ(run.SpriteByte(f, PlayerSprite + 1, 3), run.SpriteByte(f, PlayerSprite, 3) + 8);
      EXPECT_EQ(run.SpriteByte(f, PlayerSprite + 2, 0), run.SpriteByte(f, PlayerSprite, 0) + 8);
      EXPECT_EQ(run.SpriteByte(f, PlayerSprite + 3, 3), run.SpriteByte(f, PlayerSprite, 3) + 8);
    }
  }
}

TEST(FarskDemo, CharacterStaysInsideThePlayfield) {
  DemoRun run;
  run.Frames = 520;
  run.Holds = {{10, 250, input::ButtonRight}, {10, 250, input::ButtonUp},
               {260, 510, input::ButtonLeft}, {260, 510, input::ButtonDown}};
  run.Go();
  EXPECT_EQ(run.SpriteByte(255, PlayerSprite, 3), 240);
  EXPECT_GE(run.SpriteByte(255, PlayerSprite, 0), PlayfieldTop);
  EXPECT_LT(run.SpriteByte(255, PlayerSprite, 0), PlayfieldTop + 2);
  EXPECT_EQ(run.SpriteByte(515, PlayerSprite, 3), 0);
  EXPECT_GE(run.SpriteByte(515, PlayerSprite, 0) + 16, 238) << "reaches the bottom";
  EXPECT_LE(run.SpriteByte(515, PlayerSprite, 0) + 16, 240) << "but stays on the picture";
}

// The balls move every frame, turn at the edges and never leave the
// playfield; the letters of FARSK wave.
TEST(FarskDemo, BallsBounceAndLettersWave) {
  DemoRun run;
  run.Frames = 600;
  run.Go();
  for (int b = 0; b < Balls; ++b) {
    const int s = FirstBall + b;
    bool left = false, right = false, up = false, down = false;
    for (uint64_t f = Settled; f < run.Frames; ++f) {
      int x = run.SpriteByte(f, s, 3), y = run.SpriteByte(f, s, 0);
      int dx = x - run.SpriteByte(f - 1, s, 3), dy = y - run.SpriteByte(f - 1, s, 0);
      ASSERT_NE(dx, 0) << "ball " << b << " frame " << f;
      ASSERT_NE(dy, 0) << "ball " << b << " frame " << f;
      left |= dx < 0, right |= dx > 0, up |= dy < 0, down |= dy > 0;
      ASSERT_LE(x, 248) << "ball " << b << " frame " << f;
      ASSERT_GE(y, PlayfieldTop) << "ball " << b << " frame " << f;
      ASSERT_LE(y + 8, 240) << "ball " << b << " frame " << f;
    }
    EXPECT_TRUE(left && right && up && down) << "ball " << b << " bounces off every side";
  }
  std::string title;
  for (int i = 0; i < 5; ++i) title += static_cast<char>(run.SpriteByte(300, FirstLetter + i, 1));
  EXPECT_EQ(title, "FARSK");
  std::set<int> heights;
  for (uint64_t f = Settled; f < 40; ++f) heights.insert(run.SpriteByte(f, FirstLetter, 0));
  EXPECT_GT(heights.size(), 10u);
}

// Every tone channel gets notes: period writes (low byte, then the high
// bits) and volume writes through bits 0-2 of its second register, both
// sounding levels and silence.
TEST(FarskDemo, TuneWritesVolumeAndPeriodOnAllFourChannels) {
  DemoRun run;
  run.Frames = 600;
  run.Go();
  for (int c = 0; c < 4; ++c) {
    const uint16_t base = static_cast<uint16_t>(0x4000 + 4 * c);
    std::set<int> levels, periods;
    int pendingLow = -1;
    for (const SoundWrite& w : run.Writes) {
      if (w.Address == base + 1) levels.insert(w.Value & 7);
      if (w.Address == base + 2) pendingLow = w.Value;
      if (w.Address == base + 3) {
        ASSERT_GE(pendingLow, 0) << "channel " << c << ": high bits before any low byte";
        periods.insert((w.Value & 7) * 256 + pendingLow);
      }
    }
    EXPECT_TRUE(levels.count(0)) << "channel " << c << " is never silenced";
    EXPECT_GE(levels.size(), 2u) << "channel " << c << " is never heard";
    EXPECT_GE(periods.size(), 2u) << "channel " << c;
    for (int p : periods) {
      EXPECT_GE(p, 9) << "channel " << c << ": period " << p << " is too high to hear";
    }
  }
}

// Select stops the music: every channel's volume goes to 0 and stays there;
// a second press lets it play on.
TEST(FarskDemo, SelectSilencesAndResumesTheTune) {
  DemoRun run;
  run.Frames = 400;
  run.Holds = {{100, 101, input::ButtonSelect}, {250, 251, input::ButtonSelect}};
  run.Go();
  int lastVolume[4] = {-1, -1, -1, -1};
  bool laterNote[4] = {};
  for (const SoundWrite& w : run.Writes) {
    if (w.Address > 0x400F) continue;
    int c = (w.Address - 0x4000) / 4;
    if (w.Frame <= 110 && (w.Address & 3) == 1) lastVolume[c] = w.Value & 7;
    if (w.Frame > 110 && w.Frame < 250) ADD_FAILURE() << "write to $" << std::hex << w.Address << " while stopped";
    if (w.Frame > 260 && (w.Address & 3) == 3) laterNote[c] = true;
  }
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(lastVolume[c], 0) << "channel " << c;
    EXPECT_TRUE(laterNote[c]) << "channel " << c << " plays on after the second press";
  }
}

// Returns true when the renderers draw (a hidden background fills its band
// with $3E); until then the picture tests have nothing to look at.
bool RenderersDraw() {
  farsk_tools::StartHeadless();
  uint8_t mask = nes_ppu::PpuRegisters[1];
  nes_ppu::PpuRegisters[1] = 0;
  nes_ppu::LineTable[5][0] = 0;
  nes_ppu::RenderBand(5, 5);
  nes_ppu::PpuRegisters[1] = mask;
  return nes_ppu::LineTable[5][0] == 0x3E;
}

// The picture: a bar that stays, a playfield that moves three tiles in 24
// frames, and the character drawn over it in its own colour.
TEST(FarskDemo, PictureShowsStillBarOverMovingPlayfield) {
  ASSERT_TRUE(RenderersDraw()) << "a band with the background hidden must be filled with $3E";
  DemoRun run;
  run.Frames = 300;
  run.Go();
  ASSERT_GE(run.Pictures.size(), 90u);
  const Picture& a = run.Pictures[60];
  const Picture& b = run.Pictures[68];
  ASSERT_EQ(b.Frame - a.Frame, 24u);

  std::set<uint8_t> colours;
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 256; ++x) colours.insert(a.At(x, y));
  }
  EXPECT_GE(colours.size(), 12u) << "a flat picture";

  // The bar's title part (lines 0-31, columns 0-95) does not move.
  int barDiffers = 0;
  for (int y = 0; y < PlayfieldTop; ++y) {
    for (int x = 0; x < 96; ++x) barDiffers += a.At(x, y) != b.At(x, y);
  }
  EXPECT_EQ(barDiffers, 0);

  // Hills and ground: what was at x + 24 is now at x, apart from the
  // sprites that crossed the area.
  int same = 0, shifted = 0, total = 0;
  for (int y = 128; y < 240; ++y) {
    for (int x = 0; x < 232; ++x) {
      ++total;
      same += a.At(x, y) == b.At(x, y);
      shifted += a.At(x + 24, y) == b.At(x, y);
    }
  }
  EXPECT_GT(shifted, total * 95 / 100);
  EXPECT_LT(same, total * 90 / 100) << "the playfield did not move";

  // The character's body is drawn in its palette's colour 1.
  const uint8_t* sprites = run.At(b.Frame).Sprites.data();
  int px = sprites[4 * PlayerSprite + 3], py = sprites[4 * PlayerSprite + 0];
  int palette = sprites[4 * PlayerSprite + 2] & 3;
  EXPECT_EQ(b.At(px + 7, py + 7), nes_ppu::PaletteRam[16 + 4 * palette + 1]);
}

// With the MIDI voices in place the tune is heard: the first notes of the
// melody and of the bass, and notes on every one of the four MIDI channels.
TEST(FarskDemo, TuneReachesTheFourMidiVoices) {
  platform::MidiRecorder recorder;
  fixture::ScopedMidiSink installed(&recorder);
  DemoRun run;
  run.Frames = 300;
  run.Go();
  ASSERT_EQ(snd::SoundMode, 1);
  std::map<int, std::vector<int>> notes;
  for (uint32_t m : recorder.Messages) {
    if ((m & 0xF0) == 0x90) notes[m & 0x0F].push_back((m >> 8) & 0x7F);
  }
  // E5 G5 E5 C5 and C3 C3 G2 C3.
  ASSERT_GE(notes[0].size(), 4u);
  EXPECT_EQ(std::vector<int>(notes[0].begin(), notes[0].begin() + 4), (std::vector<int>{76, 79, 76, 72}));
  ASSERT_GE(notes[2].size(), 4u);
  EXPECT_EQ(std::vector<int>(notes[2].begin(), notes[2].begin() + 4), (std::vector<int>{48, 48, 43, 48}));
  for (int c = 0; c < 4; ++c) {
    std::set<int> distinct(notes[c].begin(), notes[c].end());
    EXPECT_GE(distinct.size(), 2u) << "MIDI channel " << c + 1;
  }
}

}  // namespace
