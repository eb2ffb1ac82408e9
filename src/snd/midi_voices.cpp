// Placeholder until the MIDI voices land: the output stays closed.
#include "snd/midi_voices.h"

namespace snd {

int SoundMode = 0;
platform::MidiHandle MidiHandle = nullptr;
uint8_t ChannelMask = 0;
int VoiceFrequency[4];
int VoiceVolume[4];
int VoiceNote[4];
int VoiceBend[4];
int VoiceLevel[4];
const NoteEntry* const NoteTable = nullptr;

void SoundOpen(void*, int, int) {}
void SoundClose() {}
void SoundSetFrequency(int, int) {}
void SoundSetVolume(int, int) {}
void SoundSetVoice(int, int, int) {}

}  // namespace snd
