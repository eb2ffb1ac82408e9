// The four MIDI voices that the sound channels drive.
#pragma once
#include <cstdint>

#include "platform/midi.h"

namespace snd {

struct NoteEntry {
  int32_t Note;
  int32_t Bend;
};
extern const NoteEntry* const NoteTable;  // 4096 entries, by frequency div 3

// A rate of MidiRateLimit or less opens the MIDI voices (a higher one would
// ask for sampled output, which nothing uses); the buffer count is not used.
// A cartridge opens the output with MidiRate and MidiBuffers.
constexpr int MidiRateLimit = 8192;
constexpr int MidiRate = 44;
constexpr int MidiBuffers = 255;
void SoundOpen(void* instance, int rate, int bufferCount);
void SoundClose();
void SoundSetFrequency(int voice, int hertz);
void SoundSetVolume(int voice, int level);
void SoundSetVoice(int voice, int hertz, int level);

// While the emulation stands still (paused, a dialog or message box open)
// no note may go on sounding. SoundHold ends every sounding note and keeps
// it; SoundResume sounds the kept notes again with the volume and pitch
// bend they had, so that the voices, and what the synthesizer has, are
// exactly as before the hold. SoundSilence ends every sounding note for
// good (no cartridge to go on with). Holding twice keeps what the first
// hold kept; SoundOpen forgets what was kept.
void SoundHold();
void SoundResume();
void SoundSilence();

// The message level under SoundSetVoice; voice v sends on MIDI channel v.
void MidiOpen();
void MidiNoteOn(int voice, int note);
void MidiNoteOff(int voice);
void MidiPitchBend(int voice, int bend);
void MidiVolume(int voice, int value);

}  // namespace snd
