// Console sound: sequences of register writes against the exact MIDI
// messages the listener sends, frame by frame. The expected notes, bends
// and volumes are worked out from the console's clock (1,789,773 Hz), the
// 32-entry length table, the envelope and the mapping's rules (bend range
// 12 semitones: 8192/12 per semitone; CC7 = 110 x sqrt(level / 15)).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "nes/io_registers.h"
#include "nes/memory.h"
#include "platform/midi.h"
#include "snd/console_sound.h"
#include "snd/midi_voices.h"
#include "snd/sound.h"
#include "snd/sound_inline.h"
#include "snd/state.h"

namespace {

using Messages = std::vector<uint32_t>;

constexpr uint32_t Msg(uint32_t status, uint32_t data1, uint32_t data2 = 0) { return status | data1 << 8 | data2 << 16; }
constexpr uint32_t Cc(int channel, int controller, int value) { return Msg(0xB0 + channel, controller, value); }
constexpr uint32_t Volume(int channel, int value) { return Cc(channel, 7, value); }
constexpr uint32_t Bend(int channel, int bend) { return Msg(0xE0 + channel, bend & 0x7F, bend >> 7); }
constexpr uint32_t Program(int channel, int program) { return Msg(0xC0 + channel, program); }
constexpr uint32_t On(int channel, int key, int velocity) { return Msg(0x90 + channel, key, velocity); }
constexpr uint32_t Off(int channel, int key) { return Msg(0x80 + channel, key, 0); }

struct Write {
  uint16_t Address;
  uint8_t Value;
};

class ConsoleSound : public ::testing::Test {
 protected:
  void SetUp() override {
    snd::ConsoleSound = true;
    platform::SetMidiSink(&Recorder);
    snd::SoundOpen(nullptr, snd::MidiRate, snd::MidiBuffers);
    Opening = Take();
  }
  void TearDown() override {
    snd::SoundClose();
    platform::SetMidiSink(nullptr);
    snd::ConsoleSound = false;
  }
  static void Writes(const std::vector<Write>& writes) {
    for (const Write& w : writes) snd::SoundWrite(w.Address, w.Value);
  }
  // One frame of lines as the sequencer runs them (1-243, then 0); the
  // frame's MIDI goes out on line 240. Returns what it sent.
  Messages Frame() {
    for (int i = 0; i < 244; ++i) {
      Line = Line == 243 ? 0 : Line + 1;
      snd::ConsoleLine(Line);
    }
    return Take();
  }
  Messages Take() {
    Messages m = Recorder.Messages;
    Recorder.Messages.clear();
    return m;
  }
  // A = 440.4 Hz (period 253) on square 1, 50 % duty, constant level 15,
  // the length counter halted: sounding until something ends it.
  Messages SquareA() {
    Writes({{0x4015, 0x01}, {0x4017, 0x00}, {0x4000, 0xBF}, {0x4002, 0xFD}, {0x4003, 0x08}});
    return Frame();
  }
  platform::MidiRecorder Recorder;
  Messages Opening;
  int Line = 0;
};

TEST_F(ConsoleSound, TheOpeningSetsABendRangeOfTwelveSemitonesOnTheToneChannels) {
  Messages expected;
  for (int c = 0; c < 3; ++c) {
    for (uint32_t m : {Cc(c, 101, 0), Cc(c, 100, 0), Cc(c, 6, 12), Cc(c, 38, 0), Cc(c, 101, 127), Cc(c, 100, 127)}) {
      expected.push_back(m);
    }
  }
  EXPECT_EQ(Opening, expected);
  EXPECT_EQ(Recorder.Opens, 1);
  EXPECT_EQ(snd::SoundMode, 0) << "the four voices stay closed";
}

// The tables: writes, then the messages of the next frames.
struct Case {
  const char* Name;
  std::vector<Write> Writes;
  std::vector<Messages> Frames;
};

TEST_F(ConsoleSound, RegisterWritesGiveExactlyTheseMessages) {
  const std::vector<Case> cases = {
      // x = 69 + 12 log2(440.397 / 440) = 69.0156: key 69, bend 8192 + 11.
      {"constant volume: program, CC7 and a note-on",
       {{0x4015, 0x01}, {0x4000, 0xBF}, {0x4002, 0xFD}, {0x4003, 0x08}},
       {{Program(0, 80), Volume(0, 110), Bend(0, 8203), On(0, 69, 127)}, {}}},
      // Duty 25 %: the other program; level 5: 110 x sqrt(5/15) = 64.
      {"a narrow duty and a lower level",
       {{0x4015, 0x02}, {0x4004, 0x75}, {0x4006, 0xFD}, {0x4007, 0x08}},
       {{Program(1, 81), Volume(1, 64), Bend(1, 8203), On(1, 69, 127)}}},
      // Length index 3 (value $18 >> 3): 2 half frames, about one frame.
      {"the length counter running out gives a note-off",
       {{0x4015, 0x01}, {0x4017, 0x00}, {0x4000, 0x9F}, {0x4002, 0xFD}, {0x4003, 0x18}},
       {{Program(0, 80), Volume(0, 110), Bend(0, 8203), On(0, 69, 127)}, {Off(0, 69)}, {}}},
      // The triangle divides by 32: period 253 is 220.2 Hz, the A below.
      {"the triangle sounds an octave under the square of the same period",
       {{0x4015, 0x04}, {0x4008, 0xFF}, {0x400A, 0xFD}, {0x400B, 0x08}},
       {{Program(2, 79), Volume(2, 110), Bend(2, 8203), On(2, 57, 127)}}},
      {"a triangle with its linear counter at 0 stays silent",
       {{0x4015, 0x04}, {0x4008, 0x80}, {0x400A, 0xFD}, {0x400B, 0x08}},
       {{}, {}}},
      // Noise period index 5: the snare; level 15: velocity 127.
      {"a $400F write gives a drum hit",
       {{0x4015, 0x08}, {0x400C, 0x3F}, {0x400E, 0x05}, {0x400F, 0x00}},
       {{On(9, 38, 127)}, {}}},
      {"without its $4015 bit the noise stays silent",
       {{0x4015, 0x00}, {0x400C, 0x3F}, {0x400E, 0x05}, {0x400F, 0x00}},
       {{}}},
      // Periods under 8 are muted by the sweep unit.
      {"a square period under 8 sounds nothing",
       {{0x4015, 0x01}, {0x4000, 0xBF}, {0x4002, 0x07}, {0x4003, 0x08}},
       {{}}},
      // Period $400 (109.1 Hz, x = 44.86). Shift 0, no negate: the target
      // is twice the period, over $7FF.
      {"the sweep mutes a period whose target is out of range",
       {{0x4015, 0x01}, {0x4000, 0xBF}, {0x4001, 0x00}, {0x4002, 0x00}, {0x4003, 0x04}},
       {{}}},
      {"the same period with the sweep negating sounds",
       {{0x4015, 0x01}, {0x4000, 0xBF}, {0x4001, 0x08}, {0x4002, 0x00}, {0x4003, 0x04}},
       {{Program(0, 80), Volume(0, 110), Bend(0, 8098), On(0, 45, 127)}}},
      // A sample start: $4012 = $00 gives the first key of the table.
      {"a DMC sample start is a hit",
       {{0x4010, 0x0F}, {0x4012, 0x00}, {0x4013, 0x00}, {0x4015, 0x10}},
       {{On(9, 35, 110)}, {Off(9, 35)}, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    snd::SoundOpen(nullptr, snd::MidiRate, snd::MidiBuffers);
    Take();
    Writes(c.Writes);
    for (size_t f = 0; f < c.Frames.size(); ++f) {
      SCOPED_TRACE("frame " + std::to_string(f + 1));
      EXPECT_EQ(Frame(), c.Frames[f]);
    }
  }
}

TEST_F(ConsoleSound, APeriodChangeWithinTheBendRangeIsABendOnly) {
  SquareA();
  // $4002 alone: period 240, 464.15 Hz, x = 69.925: still key 69.
  snd::SoundWrite(0x4002, 0xF0);
  EXPECT_EQ(Frame(), Messages({Bend(0, 8824)}));
  // Period 100 ($4003 high bits 0, low $64): 1107.5 Hz, x = 84.98, 16
  // semitones above the key: out of the range, a new key.
  snd::SoundWrite(0x4002, 0x64);
  EXPECT_EQ(Frame(), Messages({Off(0, 69), Bend(0, 8179), On(0, 85, 127)}));
  // Back within 12 semitones of 85: period 127, 873.9 Hz, x = 80.88.
  snd::SoundWrite(0x4002, 0x7F);
  EXPECT_EQ(Frame(), Messages({Bend(0, 5379)}));
}

TEST_F(ConsoleSound, TheEnvelopeDecaysInVolumeStepsUntilTheNoteEnds) {
  // The envelope (not constant volume), divider period 2, not looping; a
  // length of 254 half frames (index 1) outlasts it. The first quarter
  // frame (line 61) starts it at 15; after that it falls by one every third
  // quarter frame, four of them a frame: at the outputs on line 240 it
  // stands at these levels.
  Writes({{0x4015, 0x01}, {0x4017, 0x00}, {0x4000, 0x82}, {0x4002, 0xFD}, {0x4003, 0x08}});
  const int levels[] = {15, 13, 12, 11, 9, 8, 7, 5, 4, 3, 1, 0};
  const int volumes[16] = {0, 28, 40, 49, 57, 64, 70, 75, 80, 85, 90, 94, 98, 102, 106, 110};
  Messages first = Frame();
  EXPECT_EQ(first, Messages({Program(0, 80), Volume(0, 110), Bend(0, 8203), On(0, 69, 127)}));
  for (size_t f = 1; f < std::size(levels); ++f) {
    SCOPED_TRACE("frame " + std::to_string(f + 1));
    const int level = levels[f];
    EXPECT_EQ(Frame(), level == 0 ? Messages({Off(0, 69)}) : Messages({Volume(0, volumes[level])}));
  }
  EXPECT_EQ(Frame(), Messages{}) << "the decay does not loop without the loop bit";
}

// Square 2 has an envelope of its own, clocked as square 1's is: the same
// decay on its registers ($4004-$4007) gives the same levels on its MIDI
// channel.
TEST_F(ConsoleSound, TheSecondSquaresEnvelopeDecaysAsTheFirstsDoes) {
  Writes({{0x4015, 0x02}, {0x4017, 0x00}, {0x4004, 0x82}, {0x4006, 0xFD}, {0x4007, 0x08}});
  const int volumes[] = {102, 98, 94, 85, 80, 75, 64, 57, 49};  // levels 13, 12, 11, 9, 8, 7, 5, 4, 3
  Messages first = Frame();
  EXPECT_NE(std::find(first.begin(), first.end(), On(1, 69, 127)), first.end());
  EXPECT_NE(std::find(first.begin(), first.end(), Volume(1, 110)), first.end());
  for (size_t f = 0; f < std::size(volumes); ++f) {
    SCOPED_TRACE("frame " + std::to_string(f + 2));
    EXPECT_EQ(Frame(), Messages({Volume(1, volumes[f])}));
  }
}

TEST_F(ConsoleSound, ADisableIn4015EndsTheNote) {
  SquareA();
  snd::SoundWrite(0x4015, 0x00);
  EXPECT_EQ(Frame(), Messages({Off(0, 69)}));
  // Enabled again, the channel's length counter is still 0: silent until
  // the next length write.
  snd::SoundWrite(0x4015, 0x01);
  EXPECT_EQ(Frame(), Messages{});
  snd::SoundWrite(0x4003, 0x08);
  EXPECT_EQ(Frame(), Messages({On(0, 69, 127)}));
}

TEST_F(ConsoleSound, TheFiveStepSequenceClocksAtOnceAndLessOften) {
  // Length index 3 (2 half frames) and the 5-step sequence: its $4017
  // write clocks a half frame at once (2 -> 1), the next one comes at its
  // second step, on line 122.
  Writes({{0x4015, 0x01}, {0x4000, 0x9F}, {0x4002, 0xFD}, {0x4003, 0x18}, {0x4017, 0x80}});
  EXPECT_EQ(Frame(), Messages{}) << "run out before the frame's output";
  // In the 4-step sequence the same note lasts into the first output.
  Writes({{0x4017, 0x00}, {0x4003, 0x18}});
  EXPECT_EQ(Frame(), Messages({Program(0, 80), Volume(0, 110), Bend(0, 8203), On(0, 69, 127)}));
}

TEST_F(ConsoleSound, TheFiveStepSequenceClocksTheEnvelopeFourTimesInFiveSteps) {
  // Envelope divider period 0: one step down at every quarter-frame clock.
  // 4-step: a clock every 61 lines, the first one starting the envelope at
  // 15. 5-step: the $4017 write clocks at once, then every step but the
  // fourth.
  for (uint8_t mode : {0x00, 0x80}) {
    SCOPED_TRACE(mode);
    snd::SoundOpen(nullptr, snd::MidiRate, snd::MidiBuffers);
    Take();
    Writes({{0x4015, 0x01}, {0x4000, 0x80}, {0x4002, 0xFD}, {0x4003, 0x08}, {0x4017, mode}});
    // Levels at the outputs: 4-step 13, 9, 5, 1, 0; 5-step 12, 9, 6, 3, 0.
    const std::vector<int> volumes = mode ? std::vector<int>{98, 85, 70, 49} : std::vector<int>{102, 85, 64, 28};
    EXPECT_EQ(Frame(), Messages({Program(0, 80), Volume(0, volumes[0]), Bend(0, 8203), On(0, 69, 127)}));
    for (size_t f = 1; f < volumes.size(); ++f) EXPECT_EQ(Frame(), Messages({Volume(0, volumes[f])}));
    EXPECT_EQ(Frame(), Messages({Off(0, 69)}));
  }
}

// Opened again, the model starts from the console's power-on state: what the
// channels did before the output closed is gone, and the same note written
// again sounds in full.
TEST_F(ConsoleSound, AnOutputOpenedAgainStartsFromSilence) {
  Writes({{0x4015, 0x03}, {0x4004, 0xBF}, {0x4006, 0xFD}, {0x4007, 0x08}});
  SquareA();
  snd::SoundClose();
  snd::SoundOpen(nullptr, snd::MidiRate, snd::MidiBuffers);
  Take();
  EXPECT_EQ(Frame(), Messages{}) << "nothing sounds before the game writes again";
  EXPECT_EQ(SquareA(), Messages({Program(0, 80), Volume(0, 110), Bend(0, 8203), On(0, 69, 127)}));
}

TEST_F(ConsoleSound, HoldEndsTheNotesAndResumeSoundsThemAsTheyWere) {
  SquareA();
  Writes({{0x4015, 0x09}, {0x400C, 0x3F}, {0x400E, 0x05}, {0x400F, 0x00}});
  EXPECT_EQ(Frame(), Messages({On(9, 38, 127)}));
  snd::SoundHold();
  EXPECT_EQ(Take(), Messages({Off(0, 69), Off(9, 38)}));
  snd::SoundHold();
  EXPECT_EQ(Take(), Messages{}) << "a second hold keeps what the first kept";
  snd::SoundResume();
  // The tone channel again with its volume and bend; the drum is not struck again.
  EXPECT_EQ(Take(), Messages({Volume(0, 110), Bend(0, 8203), On(0, 69, 127)}));
  EXPECT_EQ(Frame(), Messages{});
  snd::SoundSilence();
  EXPECT_EQ(Take(), Messages({Off(0, 69)}));
  snd::SoundResume();
  EXPECT_EQ(Frame(), Messages{}) << "silenced for good";
}

TEST_F(ConsoleSound, OnlyListens) {
  // The registers, the length counters and the status byte that the game
  // reads are those of the plain sound registers, mode or no mode.
  const std::vector<Write> writes = {{0x4015, 0x0F}, {0x4000, 0x3F}, {0x4001, 0x07}, {0x4002, 0xFD},
                                     {0x4003, 0x08}, {0x4008, 0xFF}, {0x400B, 0xF8}, {0x4017, 0x80}};
  auto run = [&](bool console) {
    snd::ConsoleSound = console;
    snd::SoundOpen(nullptr, snd::MidiRate, snd::MidiBuffers);
    for (uint8_t& r : nes::IoRegisters) r = 0;
    for (uint8_t& c : snd::LengthCounters) c = 0;
    snd::LengthDivider = 0;
    Writes(writes);
    for (int line = 0; line < 3 * 244; ++line) {
      snd::LengthCounterStep();
      if (console) snd::ConsoleLine(line % 244);
    }
    std::vector<uint8_t> seen(nes::IoRegisters, nes::IoRegisters + 0x18);
    seen.insert(seen.end(), snd::LengthCounters, snd::LengthCounters + 4);
    return seen;
  };
  const std::vector<uint8_t> plain = run(false);
  EXPECT_EQ(run(true), plain);
  EXPECT_EQ(plain[0x15], 0x0F);
}

}  // namespace
