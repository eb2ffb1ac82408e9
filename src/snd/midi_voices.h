// The four MIDI voices that the sound channels drive.
#pragma once
#include <cstdint>

#include "platform/midi.h"

namespace snd {

extern int SoundMode;  // 0 closed, 1 MIDI output open
extern platform::MidiHandle MidiHandle;
extern uint8_t ChannelMask;
extern int VoiceFrequency[4];
extern int VoiceVolume[4];
extern int VoiceNote[4];
extern int VoiceBend[4];
extern int VoiceLevel[4];

struct NoteEntry {
  int32_t Note;
  int32_t Bend;
};
extern const NoteEntry* const NoteTable;  // 4096 entries, by frequency div 3

void SoundOpen(void* instance, int rate, int bufferCount);
void SoundClose();
void SoundSetFrequency(int voice, int hertz);
void SoundSetVolume(int voice, int level);
void SoundSetVoice(int voice, int hertz, int level);

// The message level under SoundSetVoice; voice v sends on MIDI channel v.
void MidiOpen();
void MidiNoteOn(int voice, int note);
void MidiNoteOff(int voice);
void MidiPitchBend(int voice, int bend);
void MidiVolume(int voice, int value);

}  // namespace snd
