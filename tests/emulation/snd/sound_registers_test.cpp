// Sound register writes and the length counters.
#include <gtest/gtest.h>

#include "nes/io_registers.h"
#include "nes/memory.h"
#include "snd/midi_voices.h"
#include "snd/sound.h"
#include "snd/sound_inline.h"
#include "snd/state.h"

namespace {

uint8_t Status() { return nes::IoRegisters[0x15]; }

class SoundRegisters : public ::testing::Test {
 protected:
  void SetUp() override {
    for (uint8_t& r : nes::IoRegisters) r = 0;
    for (uint8_t& c : snd::LengthCounters) c = 0;
    snd::LengthDivider = 0;
  }
  // Runs scanlines until the divider has counted `n` times.
  static void Count(int n) {
    for (int i = 0; i < n; ++i) {
      do snd::LengthCounterStep();
      while (snd::LengthDivider != 244);
    }
  }
};

TEST_F(SoundRegisters, LengthWriteLoads) {
  struct Case {
    uint8_t Control, Value;
    int Length;
    uint8_t Status;
  } cases[] = {
      {0x20, 0x08, 128, 0x01},  // bit 3 set, index 0: 128
      {0x20, 0xF8, 15, 0x01},   // bit 3 set: the index itself
      {0x20, 0xF0, 16, 0x01},   // table entry 15
      {0x20, 0x00, 5, 0x01},
      {0x20, 0x68, 6, 0x01},
      {0x00, 0xF8, 0, 0x00},    // control bit 5 clear: 0, status untouched
  };
  for (const Case& c : cases) {
    SetUp();
    snd::SoundWrite(0x4000, c.Control);
    snd::SoundWrite(0x4003, c.Value);
    EXPECT_EQ(snd::LengthCounters[0], c.Length) << "value $" << std::hex << int(c.Value);
    EXPECT_EQ(Status(), c.Status);
    EXPECT_EQ(nes::IoRegisters[3], c.Value) << "the value is stored";
  }
  // Bit 3 clear: bits 7-4 index the length table, every entry of it.
  const int table[16] = {5, 10, 20, 40, 80, 30, 7, 14, 8, 12, 24, 48, 96, 36, 8, 16};
  for (int index = 0; index < 16; ++index) {
    SetUp();
    snd::SoundWrite(0x4004, 0x20);
    snd::SoundWrite(0x4007, static_cast<uint8_t>(index << 4 | 0x07));
    EXPECT_EQ(snd::LengthCounters[1], table[index]) << "table entry " << index;
  }
  // Each channel has its own control register and status bit.
  SetUp();
  snd::SoundWrite(0x400C, 0x20);
  snd::SoundWrite(0x400F, 0x00);
  snd::SoundWrite(0x4007, 0x00);  // channel 1's control bit 5 is clear
  EXPECT_EQ(Status(), 0x08);
  EXPECT_EQ(snd::LengthCounters[3], 5);
  EXPECT_EQ(snd::LengthCounters[1], 0);
}

// The length write sets the voice's frequency, 111860 / (period + 1), with
// the period's high three bits from the written value and its low eight from
// the register before.
TEST_F(SoundRegisters, LengthWriteSetsTheFrequencyFromTheWholePeriod) {
  struct Case {
    uint8_t Low, Value;
    int Hertz;
  } cases[] = {
      {0xFD, 0x08, 440},   // period 253
      {0x00, 0x03, 145},   // period 768
      {0xFF, 0xF7, 54},    // period 2047
      {0x20, 0x0D, 85},    // period 1312, with bit 3 (the length form) set
      {0x64, 0x00, 1107},  // period 100: 1107.5, rounded down
      {0x09, 0x00, 11186}, // period 9, the shortest still below 12288 Hz
  };
  snd::SoundOpen(nullptr, 44, 255);  // no MIDI device: the voices keep their values
  for (const Case& c : cases) {
    snd::SoundWrite(0x4009, 0x07);
    snd::SoundWrite(0x400A, c.Low);
    snd::SoundWrite(0x400B, c.Value);
    EXPECT_EQ(snd::VoiceFrequency[2], c.Hertz) << "$400A $" << std::hex << int(c.Low) << ", $400B $" << int(c.Value);
  }
  snd::SoundClose();
}

TEST_F(SoundRegisters, CounterRunsOutOnItsFifthCountAndFlipsItsBit) {
  snd::SoundWrite(0x4004, 0x20);
  snd::SoundWrite(0x4007, 0x00);  // 5
  Count(4);
  EXPECT_EQ(snd::LengthCounters[1], 1);
  EXPECT_EQ(Status(), 0x02);
  Count(1);
  EXPECT_EQ(snd::LengthCounters[1], 0);
  EXPECT_EQ(Status(), 0x00);
  Count(3);
  EXPECT_EQ(Status(), 0x00) << "a stopped counter flips nothing";
  // After $4015 := 0 the running-out flips the bit on.
  snd::SoundWrite(0x4007, 0x00);
  snd::SoundWrite(0x4015, 0x00);
  Count(5);
  EXPECT_EQ(Status(), 0x02);
}

TEST_F(SoundRegisters, DividerCountsEvery244Lines) {
  snd::SoundWrite(0x4000, 0x20);
  snd::SoundWrite(0x4003, 0x18);  // bit 3 set, index 1: 1
  snd::LengthCounterStep();       // the divider starts at 0: counts at once
  EXPECT_EQ(snd::LengthCounters[0], 0);
  snd::SoundWrite(0x4003, 0x28);  // 2
  for (int i = 0; i < 243; ++i) snd::LengthCounterStep();
  EXPECT_EQ(snd::LengthCounters[0], 2);
  snd::LengthCounterStep();
  EXPECT_EQ(snd::LengthCounters[0], 1);
}

TEST_F(SoundRegisters, StatusWriteReplacesTheByteOnly) {
  snd::SoundWrite(0x4000, 0x20);
  snd::SoundWrite(0x4003, 0x00);
  snd::SoundWrite(0x4015, 0x0C);
  EXPECT_EQ(Status(), 0x0C);
  EXPECT_EQ(snd::LengthCounters[0], 5) << "no counter changes";
  for (uint16_t a : {0x4010, 0x4013, 0x4017}) {
    snd::SoundWrite(a, 0x5A);
    EXPECT_EQ(nes::IoRegisters[a - 0x4000], 0x5A);
  }
}

}  // namespace
