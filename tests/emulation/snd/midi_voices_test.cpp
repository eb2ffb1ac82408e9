// The MIDI voices seen through a recording sink: which messages each voice
// update sends, in which order, and when nothing is sent at all.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/midi.h"
#include "snd/midi_voices.h"
#include "snd/sound.h"
#include "snd/state.h"

namespace {

using Messages = std::vector<uint32_t>;

constexpr uint32_t Msg(uint32_t status, uint32_t data1, uint32_t data2) { return status | data1 << 8 | data2 << 16; }
constexpr uint32_t ProgramChange(uint32_t channel) { return (0xC0 + channel) | 80 << 8; }

class Voices : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetMidiSink(&Recorder); }
  void TearDown() override {
    snd::SoundClose();
    platform::SetMidiSink(nullptr);
  }
  // Opens the output as a cartridge start does and forgets what that sent.
  void Open() {
    snd::SoundOpen(nullptr, 44, 255);
    Recorder.Messages.clear();
  }
  Messages Take() {
    Messages m = Recorder.Messages;
    Recorder.Messages.clear();
    return m;
  }
  platform::MidiRecorder Recorder;
};

TEST(NoteTable, RowsFollowTheEqualTemperedRule) {
  struct Row {
    int Index, Note, Bend;
  };
  // Worked out by hand from x = 69 + 12 log2(f / 440) at f = 3i + 1.
  const Row rows[] = {
      {0, -36, 8063}, {3, 3, 8358}, {85, 60, 8063}, {146, 69, 8178}, {147, 69, 8218}, {293, 81, 8191}, {4095, 127, 8069},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Index);
    EXPECT_EQ(snd::NoteTable[r.Index].Note, r.Note);
    EXPECT_EQ(snd::NoteTable[r.Index].Bend, r.Bend);
  }
}

TEST(NoteTable, EveryPlayableEntryIsAValidNoteWithinASemitone) {
  int previous = 0;
  for (int i = 3; i < 4096; ++i) {
    SCOPED_TRACE(i);
    const snd::NoteEntry& e = snd::NoteTable[i];
    ASSERT_GE(e.Note, 3);
    ASSERT_LE(e.Note, 127);
    ASSERT_GE(e.Bend, 8021);
    ASSERT_LE(e.Bend, 8362);
    ASSERT_GE(e.Note, previous);  // rising frequency never lowers the note
    previous = e.Note;
  }
}

TEST_F(Voices, OpenResetsTheDeviceAndSelectsTheSquareLeadOnFourChannels) {
  snd::SoundOpen(nullptr, 44, 255);
  EXPECT_EQ(snd::SoundMode, 1);
  EXPECT_EQ(snd::ChannelMask, 255);
  EXPECT_EQ(Recorder.Opens, 1);
  EXPECT_EQ(Recorder.Resets, 1);
  EXPECT_EQ(Take(), (Messages{ProgramChange(0), ProgramChange(1), ProgramChange(2), ProgramChange(3)}));

  // A second open closes the first device (reset, close) and starts afresh.
  snd::SoundSetVolume(0, 224);
  snd::SoundSetFrequency(0, 440);
  Recorder.Messages.clear();
  snd::SoundOpen(nullptr, 44, 255);
  EXPECT_EQ(Recorder.Opens, 2);
  EXPECT_EQ(Recorder.Resets, 3);
  EXPECT_EQ(Recorder.Closes, 1);
  EXPECT_EQ(Take(), (Messages{ProgramChange(0), ProgramChange(1), ProgramChange(2), ProgramChange(3)}));
  EXPECT_EQ(snd::VoiceNote[0], 0);
  EXPECT_EQ(snd::VoiceFrequency[0], 0);
  EXPECT_EQ(snd::VoiceVolume[0], 0);
  EXPECT_EQ(snd::VoiceBend[0], 0);
  EXPECT_EQ(snd::VoiceLevel[0], 0);
}

TEST_F(Voices, ARateAboveTheMidiLimitOpensNothing) {
  for (int rate : {snd::MidiRateLimit + 1, 22050}) {
    SCOPED_TRACE(rate);
    snd::SoundOpen(nullptr, rate, 255);
    EXPECT_EQ(snd::SoundMode, 0);
    EXPECT_EQ(Recorder.Opens, 0);
    snd::SoundSetVolume(0, 224);
    snd::SoundSetFrequency(0, 440);
    EXPECT_TRUE(Recorder.Messages.empty());
  }
  // The limit itself still opens the voices.
  snd::SoundOpen(nullptr, snd::MidiRateLimit, 255);
  EXPECT_EQ(snd::SoundMode, 1);
  EXPECT_EQ(Recorder.Opens, 1);
}

TEST_F(Voices, ANewNoteSendsVolumeBendAndNoteOn) {
  Open();
  snd::SoundSetVolume(0, 224);
  EXPECT_TRUE(Take().empty());  // no frequency yet: nothing sounds
  snd::SoundSetFrequency(0, 440);
  EXPECT_EQ(Take(), (Messages{Msg(0xB0, 7, 112), Msg(0xE0, 0x72, 0x3F), Msg(0x90, 69, 127)}));
  EXPECT_EQ(snd::VoiceNote[0], 69);
}

TEST_F(Voices, OnlyWhatChangedIsSent) {
  Open();
  snd::SoundSetVolume(0, 224);
  snd::SoundSetFrequency(0, 440);
  Take();

  snd::SoundSetFrequency(0, 440);  // steady note
  EXPECT_TRUE(Take().empty());
  snd::SoundSetFrequency(0, 439);  // same table entry
  EXPECT_TRUE(Take().empty());
  snd::SoundSetFrequency(0, 441);  // same note, other bend: 8218
  EXPECT_EQ(Take(), (Messages{Msg(0xE0, 8218 & 0x7F, 8218 >> 7)}));
  snd::SoundSetVolume(0, 96);  // volume alone
  EXPECT_EQ(Take(), (Messages{Msg(0xB0, 7, 48)}));
  snd::SoundSetVolume(0, 97);  // the same half
  EXPECT_TRUE(Take().empty());
  snd::SoundSetFrequency(0, 880);  // another note: off, bend 8191, on
  EXPECT_EQ(Take(), (Messages{Msg(0x80, 69, 127), Msg(0xE0, 0x7F, 0x3F), Msg(0x90, 81, 127)}));
  snd::SoundSetFrequency(0, 256);  // note 60 with the same volume: bend 8063
  EXPECT_EQ(Take(), (Messages{Msg(0x80, 81, 127), Msg(0xE0, 8063 & 0x7F, 8063 >> 7), Msg(0x90, 60, 127)}));
}

TEST_F(Voices, VolumeZeroEndsTheNoteOnlyWhenOneSounds) {
  Open();
  snd::SoundSetFrequency(0, 440);  // volume still 0
  EXPECT_TRUE(Take().empty());
  snd::SoundSetVolume(0, 224);
  EXPECT_EQ(Take().size(), 3u);
  snd::SoundSetVolume(0, 1);  // half of 1 is 0: silence as well
  EXPECT_EQ(Take(), (Messages{Msg(0x80, 69, 127)}));
  snd::SoundSetVolume(0, 0);
  EXPECT_TRUE(Take().empty());
  // Back on: volume and bend were sent before and are not repeated.
  snd::SoundSetVolume(0, 224);
  EXPECT_EQ(Take(), (Messages{Msg(0x90, 69, 127)}));
}

TEST_F(Voices, FrequenciesOutsideNineTo12287HertzAreSilence) {
  struct Case {
    int Hertz;
    int StoredAs;
    int Note;  // 0: silent
  };
  const Case cases[] = {{8, 0, 0}, {9, 9, 3}, {12287, 12287, 127}, {12288, 0, 0}, {111860, 0, 0}, {-5, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Hertz);
    Open();
    snd::SoundSetVolume(0, 224);
    snd::SoundSetFrequency(0, 440);
    Take();
    snd::SoundSetFrequency(0, c.Hertz);
    EXPECT_EQ(snd::VoiceFrequency[0], c.StoredAs);
    EXPECT_EQ(snd::VoiceNote[0], c.Note);
    Messages sent = Take();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), Msg(0x80, 69, 127));
    if (c.Note == 0) {
      EXPECT_EQ(sent.size(), 1u);
    } else {
      EXPECT_EQ(sent.back(), Msg(0x90, c.Note, 127));
    }
  }
}

TEST_F(Voices, EachVoiceOwnsItsChannel) {
  Open();
  for (uint32_t v = 0; v < 4; ++v) {
    SCOPED_TRACE(v);
    snd::SoundSetVolume(v, 64);
    snd::SoundSetFrequency(v, 441);
    EXPECT_EQ(Take(), (Messages{Msg(0xB0 + v, 7, 32), Msg(0xE0 + v, 8218 & 0x7F, 8218 >> 7), Msg(0x90 + v, 69, 127)}));
  }
  snd::SoundSetVolume(2, 0);  // the others keep sounding
  EXPECT_EQ(Take(), (Messages{Msg(0x82, 69, 127)}));
  EXPECT_EQ(snd::VoiceNote[1], 69);
  EXPECT_EQ(snd::VoiceNote[3], 69);
}

TEST_F(Voices, AMaskedVoiceRecordsItsValuesButSendsNothing) {
  Open();
  snd::ChannelMask = 0xFE;
  snd::SoundSetVolume(0, 224);
  snd::SoundSetFrequency(0, 440);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(snd::VoiceFrequency[0], 440);
  EXPECT_EQ(snd::VoiceVolume[0], 224);
  EXPECT_EQ(snd::VoiceNote[0], 0);
}

TEST_F(Voices, NothingIsSentBeforeOpenOrAfterClose) {
  snd::SoundSetVolume(0, 224);
  snd::SoundSetFrequency(0, 440);
  snd::SoundSetVoice(1, 440, 224);
  EXPECT_EQ(snd::SoundMode, 0);
  EXPECT_EQ(Recorder.Opens, 0);
  EXPECT_TRUE(Recorder.Messages.empty());
  EXPECT_EQ(snd::VoiceVolume[0], 0);

  Open();
  snd::SoundSetVolume(0, 224);
  snd::SoundSetFrequency(0, 440);
  snd::SoundClose();
  EXPECT_EQ(snd::SoundMode, 0);
  EXPECT_EQ(snd::MidiHandle, nullptr);
  EXPECT_EQ(Recorder.Closes, 1);
  EXPECT_EQ(Recorder.Resets, 2);  // the open's and the close's, which ends the note
  Take();
  snd::SoundSetFrequency(0, 880);
  snd::SoundSetVolume(0, 0);
  EXPECT_TRUE(Recorder.Messages.empty());
  EXPECT_EQ(snd::VoiceFrequency[0], 440);  // kept until the next open
  EXPECT_EQ(snd::VoiceNote[0], 69);
  snd::SoundClose();  // closing again touches no device
  EXPECT_EQ(Recorder.Closes, 1);
}

TEST_F(Voices, ADeviceThatCannotOpenLeavesTheOutputOpenAndSilent) {
  Recorder.FailOpen = true;
  snd::SoundOpen(nullptr, 44, 255);
  EXPECT_EQ(snd::SoundMode, 1);
  EXPECT_EQ(snd::MidiHandle, nullptr);
  EXPECT_EQ(Recorder.Opens, 1);
  snd::SoundSetVolume(0, 224);
  snd::SoundSetFrequency(0, 440);
  EXPECT_EQ(snd::VoiceNote[0], 69);  // the voices go on as if heard
  snd::SoundClose();
  EXPECT_TRUE(Recorder.Messages.empty());
  EXPECT_EQ(Recorder.Resets, 0);
  EXPECT_EQ(Recorder.Closes, 0);
}

TEST_F(Voices, NoMidiDeviceAtAllIsSilentToo) {
  platform::SetMidiSink(nullptr);
  snd::SoundOpen(nullptr, 44, 255);
  EXPECT_EQ(snd::SoundMode, 1);
  snd::SoundSetVolume(3, 224);
  snd::SoundSetFrequency(3, 440);
  EXPECT_EQ(snd::VoiceNote[3], 69);
  EXPECT_TRUE(Recorder.Messages.empty());
}

// A sink taken away while the output is open is reset and closed at once,
// while its owner still has it; the voices' handle then goes nowhere, so
// the sink may be destroyed (the next open and close never reach it).
TEST_F(Voices, ReplacingTheSinkWhileOpenClosesTheOutputOnIt) {
  auto* first = new platform::MidiRecorder;
  platform::SetMidiSink(first);
  Open();
  snd::SoundSetVolume(0, 224);
  snd::SoundSetFrequency(0, 440);
  platform::SetMidiSink(&Recorder);
  EXPECT_EQ(first->Resets, 2);  // the open's and the one that ends the note
  EXPECT_EQ(first->Closes, 1);
  const size_t sent = first->Messages.size();
  delete first;

  snd::SoundSetFrequency(0, 880);  // the voice goes on, heard by no one
  EXPECT_EQ(snd::VoiceNote[0], 81);
  EXPECT_TRUE(Recorder.Messages.empty());
  EXPECT_EQ(sent, 7u);  // four program changes, volume, bend, note on
  snd::SoundOpen(nullptr, 44, 255);  // closes nothing, opens the new sink
  EXPECT_EQ(Recorder.Opens, 1);
  EXPECT_EQ(Recorder.Closes, 0);
  snd::SoundClose();
  EXPECT_EQ(Recorder.Closes, 1);

  // Installing the same sink again keeps its output open.
  Open();
  platform::SetMidiSink(&Recorder);
  snd::SoundSetVolume(1, 224);
  snd::SoundSetFrequency(1, 440);
  EXPECT_EQ(Recorder.Closes, 1);
  EXPECT_EQ(Take().size(), 3u);
}

// Holding ends the sounding notes and keeps them; resuming sounds them
// again with their volume and bend, and leaves the voices as they were, so
// the next updates send exactly what they would have sent without the hold.
TEST_F(Voices, HoldEndsTheSoundingNotesAndResumeSoundsThemAgainAsTheyWere) {
  Open();
  snd::SoundSetVolume(0, 224);
  snd::SoundSetFrequency(0, 440);  // note 69, volume 112, bend 8178
  snd::SoundSetVolume(2, 64);
  snd::SoundSetFrequency(2, 881);  // note 81, volume 32, bend 8191
  snd::SoundSetVolume(1, 96);      // no frequency: silent
  Take();

  snd::SoundHold();
  EXPECT_EQ(Take(), (Messages{Msg(0x80, 69, 127), Msg(0x82, 81, 127)}));
  EXPECT_EQ(snd::VoiceNote[0], 0);
  snd::SoundHold();  // already held: nothing more, and nothing forgotten
  EXPECT_TRUE(Take().empty());

  snd::SoundResume();
  EXPECT_EQ(Take(), (Messages{Msg(0xB0, 7, 112), Msg(0xE0, 0x72, 0x3F), Msg(0x90, 69, 127), Msg(0xB2, 7, 32),
                              Msg(0xE2, 0x7F, 0x3F), Msg(0x92, 81, 127)}));
  snd::SoundResume();  // nothing held any more
  EXPECT_TRUE(Take().empty());

  // The voices are where they were: a steady note sends nothing, a new
  // bend only the bend.
  snd::SoundSetFrequency(0, 440);
  snd::SoundSetVolume(2, 64);
  EXPECT_TRUE(Take().empty());
  snd::SoundSetFrequency(0, 441);
  EXPECT_EQ(Take(), (Messages{Msg(0xE0, 8218 & 0x7F, 8218 >> 7)}));
}

TEST_F(Voices, ResumeWithoutAHoldAndAHoldOfSilenceSendNothing) {
  Open();
  snd::SoundSetVolume(0, 224);
  snd::SoundSetFrequency(0, 440);
  Take();
  snd::SoundResume();
  EXPECT_TRUE(Take().empty());
  snd::SoundSetVolume(0, 0);
  Take();
  snd::SoundHold();
  snd::SoundResume();
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(snd::VoiceNote[0], 0);
}

// A voice that took a note of its own after the hold is not overridden by
// the held one.
TEST_F(Voices, ResumeLeavesAVoiceThatSoundsAgainAlone) {
  Open();
  snd::SoundSetVolume(0, 224);
  snd::SoundSetFrequency(0, 440);
  snd::SoundHold();
  snd::SoundSetFrequency(0, 880);
  Take();
  snd::SoundResume();
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(snd::VoiceNote[0], 81);
}

// A resume uses up what the hold kept: a note held and sounded again, then
// ended by the game, does not come back at a later hold and resume.
TEST_F(Voices, AHeldNoteComesBackOnceOnly) {
  Open();
  snd::SoundSetVolume(0, 224);
  snd::SoundSetFrequency(0, 440);
  snd::SoundHold();
  snd::SoundResume();
  snd::SoundSetVolume(0, 0);  // the game ends the note
  EXPECT_EQ(snd::VoiceNote[0], 0);
  Take();
  snd::SoundHold();
  snd::SoundResume();
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(snd::VoiceNote[0], 0);
}

TEST_F(Voices, SilenceEndsEveryNoteForGood) {
  struct Case {
    const char* Name;
    bool HoldFirst;
    Messages Sent;  // by the silence
  };
  const Case cases[] = {{"sounding", false, {Msg(0x80, 69, 127), Msg(0x83, 60, 127)}}, {"held", true, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Open();
    snd::SoundSetVolume(0, 224);
    snd::SoundSetFrequency(0, 440);
    snd::SoundSetVolume(3, 224);
    snd::SoundSetFrequency(3, 256);
    if (c.HoldFirst) snd::SoundHold();
    Take();
    snd::SoundSilence();
    EXPECT_EQ(Take(), c.Sent);
    snd::SoundResume();
    EXPECT_TRUE(Take().empty());
    for (int v = 0; v < 4; ++v) {
      EXPECT_EQ(snd::VoiceNote[v], 0);
      EXPECT_EQ(snd::VoiceFrequency[v], 0);
    }
  }
}

TEST_F(Voices, OpenForgetsHeldNotesAndAClosedOutputHoldsNothing) {
  Open();
  snd::SoundSetVolume(0, 224);
  snd::SoundSetFrequency(0, 440);
  snd::SoundHold();
  Open();
  snd::SoundResume();
  EXPECT_TRUE(Take().empty());

  snd::SoundSetVolume(0, 224);
  snd::SoundSetFrequency(0, 440);
  snd::SoundClose();
  Take();
  snd::SoundHold();
  snd::SoundResume();
  snd::SoundSilence();
  EXPECT_TRUE(Recorder.Messages.empty());
}

TEST_F(Voices, SoundRegistersDriveTheVoiceOfTheirChannel) {
  Open();
  // Triangle channel: level 7, period 253 through $4008-$400B.
  snd::SoundWrite(0x4008, 0x20);
  snd::SoundWrite(0x4009, 0x07);
  snd::SoundWrite(0x400A, 0xFD);
  EXPECT_TRUE(Take().empty());  // the low period alone changes nothing
  snd::SoundWrite(0x400B, 0x08);
  EXPECT_EQ(Take(), (Messages{Msg(0xB2, 7, 112), Msg(0xE2, 0x72, 0x3F), Msg(0x92, 69, 127)}));
  snd::SoundWrite(0x4009, 0x08);  // bits 0-2 clear: level 0
  EXPECT_EQ(Take(), (Messages{Msg(0x82, 69, 127)}));
}

}  // namespace
