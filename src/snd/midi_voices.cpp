// The four MIDI voices. Each sound channel owns one MIDI channel; its
// frequency becomes the nearest note plus a pitch bend of 4096 per
// semitone, its volume the channel-volume controller. Every message is sent
// only when its value differs from the last one sent on that channel.
#include "snd/midi_voices.h"

#include <cmath>

#include "snd/console_sound.h"
#include "snd/state.h"

namespace snd {

namespace {

constexpr int NoteEntries = 4096;
constexpr uint32_t ProgramSquareLead = 80;  // General MIDI program 81, Lead 1 (square)

NoteEntry NoteTableEntries[NoteEntries];

// Entry i serves the frequencies 3i, 3i + 1 and 3i + 2 Hz and is computed
// for the middle one; A at 440 Hz is note 69.
const NoteEntry* BuildNoteTable() {
  for (int i = 0; i < NoteEntries; ++i) {
    double f = 3.0 * i + 1.0;
    double x = 69.0 + 12.0 * std::log2(f / 440.0);
    double note = std::round(x);
    double bend = std::floor(8192.0 + (x - note) * 4096.0 / 12.0 - 0.1);
    NoteTableEntries[i] = NoteEntry{static_cast<int32_t>(note), static_cast<int32_t>(bend)};
  }
  return NoteTableEntries;
}

void Send(uint32_t status, uint32_t data1, uint32_t data2 = 0) {
  platform::MidiOutShortMsg(MidiHandle, status | data1 << 8 | data2 << 16);
}

void SendBend(int voice, int bend) { Send(0xE0 + voice, bend & 0x7F, (bend >> 7) & 0x7F); }
void SendVolume(int voice, int value) { Send(0xB0 + voice, 7, value & 0x7F); }

}  // namespace

const NoteEntry* const NoteTable = BuildNoteTable();

void MidiOpen() {
  // A device that cannot be opened leaves MidiHandle empty; the voices
  // then go on updating their state and every message goes nowhere.
  MidiHandle = platform::MidiOutOpen();
  SoundMode = 1;
  platform::MidiOutReset(MidiHandle);
  for (uint32_t n = 0; n < 4; ++n) Send(0xC0 + n, ProgramSquareLead);
}

void MidiNoteOff(int voice) {
  if (VoiceNote[voice] == 0) return;
  Send(0x80 + voice, VoiceNote[voice] & 0x7F, 127);
  VoiceNote[voice] = 0;
}

void MidiNoteOn(int voice, int note) {
  if (note == VoiceNote[voice]) return;
  if (VoiceNote[voice] != 0) MidiNoteOff(voice);
  if (note != 0) Send(0x90 + voice, note & 0x7F, 127);
  VoiceNote[voice] = note;
}

void MidiPitchBend(int voice, int bend) {
  if (bend == VoiceBend[voice]) return;
  SendBend(voice, bend);
  VoiceBend[voice] = bend;
}

void MidiVolume(int voice, int value) {
  if (value == VoiceLevel[voice]) return;
  SendVolume(voice, value);
  VoiceLevel[voice] = value;
}

void SoundOpen(void* /*instance*/, int rate, int /*bufferCount*/) {
  SoundClose();
  ChannelMask = 255;
  SoundMode = 0;
  MidiHandle = nullptr;
  for (int v = 0; v < 4; ++v) {
    VoiceFrequency[v] = 0;
    VoiceVolume[v] = 0;
    VoiceNote[v] = 0;
    VoiceBend[v] = 0;
    VoiceLevel[v] = 0;
    HeldNote[v] = 0;
  }
  // Console sound takes the voices' place: they stay closed.
  if (ConsoleSound) ConsoleOpen();
  else if (rate <= MidiRateLimit) MidiOpen();
}

void SoundClose() {
  SoundMode = 0;
  ConsoleClosed();
  if (MidiHandle) {
    platform::MidiOutReset(MidiHandle);
    platform::MidiOutClose(MidiHandle);
  }
  MidiHandle = nullptr;
}

void SoundSetFrequency(int voice, int hertz) {
  if (SoundMode == 0) return;
  SoundSetVoice(voice, hertz, VoiceVolume[voice]);
}

void SoundSetVolume(int voice, int level) {
  if (SoundMode == 0) return;
  SoundSetVoice(voice, VoiceFrequency[voice], level);
}

void SoundSetVoice(int voice, int hertz, int level) {
  if (SoundMode == 0) return;
  level &= 255;
  if (hertz < 9 || hertz >= 12288) hertz = 0;
  VoiceFrequency[voice] = hertz;
  VoiceVolume[voice] = level;
  if (!(ChannelMask & (1 << voice))) return;
  int half = level / 2;
  int index = hertz / 3;
  if (half == 0 || index == 0) {
    MidiNoteOff(voice);
    return;
  }
  const NoteEntry& entry = NoteTable[index];
  if (VoiceNote[voice] != entry.Note) MidiNoteOff(voice);
  MidiVolume(voice, half);
  MidiPitchBend(voice, entry.Bend & 0xFFFF);
  MidiNoteOn(voice, entry.Note);
}

void SoundHold() {
  if (ConsoleSound) ConsoleHold();
  if (SoundMode == 0) return;
  for (int v = 0; v < 4; ++v) {
    if (VoiceNote[v] == 0) continue;
    HeldNote[v] = VoiceNote[v];
    MidiNoteOff(v);
  }
}

void SoundResume() {
  if (ConsoleSound) ConsoleResume();
  if (SoundMode == 0) return;
  for (int v = 0; v < 4; ++v) {
    const int note = HeldNote[v];
    HeldNote[v] = 0;
    // A voice that sounds a note of its own again has moved on.
    if (note == 0 || VoiceNote[v] != 0) continue;
    // A note off leaves the channel's volume and bend in the synthesizer;
    // they are sent again all the same, so that the note comes back as it
    // was whatever the synthesizer did while it was silent.
    SendVolume(v, VoiceLevel[v]);
    SendBend(v, VoiceBend[v]);
    MidiNoteOn(v, note);
  }
}

void SoundSilence() {
  for (int& note : HeldNote) note = 0;
  if (ConsoleSound) ConsoleSilence();
  if (SoundMode == 0) return;
  for (int v = 0; v < 4; ++v) {
    MidiNoteOff(v);
    VoiceFrequency[v] = 0;
    VoiceVolume[v] = 0;
  }
}

}  // namespace snd
