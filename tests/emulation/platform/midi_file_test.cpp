// The Standard MIDI File written for --midi: structure, timing, and the
// note offs that a device reset stands for.
#include "platform/midi_file.h"

#include <gtest/gtest.h>


#include "platform/files.h"
#include "platform/smf_reader.h"
#include "temp_folder.h"

namespace {

using smf::Event;

// Packs a short message with the status in the lowest byte: Msg(0x91, 69, 127) is 0x7F4591.
// Messages with one data byte, such as program changes, leave data2 at 0.
constexpr uint32_t Msg(uint32_t status, uint32_t data1, uint32_t data2 = 0) { return status | data1 << 8 | data2 << 16; }

TEST(MidiFile, HeaderTempoAndDeltaTimesInFrames) {
  uint64_t frame = 0;
  // The writer asks this callback for the time, and the capture is by reference, so setting frame
  // before a message stamps that message.
  platform::MidiFileWriter writer([&] { return frame; });
  writer.ShortMessage(Msg(0xC0, 80));
  writer.ShortMessage(Msg(0xC3, 80));
  frame = 5;
  writer.ShortMessage(Msg(0xB1, 7, 112));
  // Each byte of a delta carries seven bits, so one byte reaches 127, two reach 16383 and three
  // reach 2097151.
  frame = 205;  // a delta of 200 needs two bytes
  writer.ShortMessage(Msg(0x91, 69, 127));
  frame = 20205;  // and 20000 three
  writer.ShortMessage(Msg(0xE1, 0x72, 0x3F));
  frame = 3020205;  // and three million four
  writer.ShortMessage(Msg(0x81, 69, 127));

  // The argument is the tick at which the track ends, here 60 frames after the last message.
  std::vector<uint8_t> bytes = writer.Bytes(3020265);
  smf::File f = smf::Read(bytes);
  EXPECT_EQ(f.Format, 0);
  EXPECT_EQ(f.Tracks, 1);
  ASSERT_EQ(f.Division, 60);
  // One quarter note per second at 60 ticks: a tick is one frame of 1/60 s.
  ASSERT_FALSE(f.Events.empty());
  // The tempo bytes 0F 42 40 are 1000000 microseconds for each quarter note.
  EXPECT_EQ(f.Events[0], (Event{0, {0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}}));
  std::vector<Event> expected = {
      {0, {0xC0, 80}},
      {0, {0xC3, 80}},
      {5, {0xB1, 7, 112}},
      {205, {0x91, 69, 127}},
      {20205, {0xE1, 0x72, 0x3F}},
      {3020205, {0x81, 69, 127}},
  };
  EXPECT_EQ(smf::ChannelEvents(f), expected);
  EXPECT_EQ(f.EndTick, 3020265u);
}

TEST(MidiFile, ResetEndsTheNotesStillSounding) {
  uint64_t frame = 0;
  platform::MidiFileWriter writer([&] { return frame; });
  writer.ShortMessage(Msg(0x90, 69, 127));
  writer.ShortMessage(Msg(0x92, 60, 127));
  writer.ShortMessage(Msg(0x93, 50, 127));
  frame = 3;
  writer.ShortMessage(Msg(0x80, 69, 127));
  frame = 10;
  // Note 69 already ended at frame 3, so the reset owes note offs only for channels 2 and 3, at
  // frame 10 and with velocity 64.
  writer.Reset();
  writer.Reset();  // nothing sounds any more
  std::vector<Event> expected = {
      {0, {0x90, 69, 127}}, {0, {0x92, 60, 127}}, {0, {0x93, 50, 127}},
      {3, {0x80, 69, 127}}, {10, {0x82, 60, 64}}, {10, {0x83, 50, 64}},
  };
  EXPECT_EQ(smf::ChannelEvents(smf::Read(writer.Bytes(0))), expected);
}

TEST(MidiFile, AnEmptyStreamIsStillAWellFormedFile) {
  platform::MidiFileWriter writer([] { return uint64_t{0}; });
  smf::File f = smf::Read(writer.Bytes(120));
  EXPECT_TRUE(smf::ChannelEvents(f).empty());
  EXPECT_EQ(f.EndTick, 120u);
}

TEST(MidiFile, SaveWritesTheBytesAndReportsAFailure) {
  // The clock stands still at 7, and the end tick of 60 lies after it.
  platform::MidiFileWriter writer([] { return uint64_t{7}; });
  writer.ShortMessage(Msg(0xB0, 7, 48));
  farsk_test::TempFolder folder;
  std::string path = folder / "out.mid";
  writer.Save(path, 60);
  EXPECT_EQ(platform::ReadWholeFile(path), writer.Bytes(60));
  EXPECT_THROW(writer.Save(folder / "missing/out.mid", 60), platform::IoError);
}

}  // namespace
