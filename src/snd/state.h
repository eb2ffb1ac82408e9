// The sound side's lasting state: the length counters, the four MIDI
// voices, and console sound's switch and model. Power-on values are the
// members' initializers: the output closed, every voice silent.
#pragma once
#include <cstdint>

namespace platform {
class MidiSink;
}

namespace snd {

// One console channel as the listener models it.
struct ConsoleChannel {
  uint8_t Control = 0;  // $4000/$4004/$4008/$400C
  uint8_t Sweep = 0;    // $4001/$4005
  uint8_t Tune = 0;     // the noise's mode and period index ($400E)
  int Period = 0;       // the timer period, 11 bits (squares, triangle)
  bool Enabled = false;  // its bit of $4015
  uint8_t Length = 0;
  bool EnvelopeStart = false;
  uint8_t EnvelopeDivider = 0;
  uint8_t EnvelopeDecay = 0;
  bool SweepReload = false;
  uint8_t SweepDivider = 0;
  bool LinearReload = false;
  uint8_t Linear = 0;

  bool operator==(const ConsoleChannel&) const = default;
};

// What was last sent on a MIDI channel; -1: nothing yet.
struct ConsoleVoice {
  int Key = -1;  // the note sounding; -1 none
  int Bend = -1;
  int Volume = -1;
  int Program = -1;

  bool operator==(const ConsoleVoice&) const = default;
};

struct ConsoleState {
  ConsoleChannel Channels[4];  // squares 1 and 2, triangle, noise
  uint8_t DmcControl = 0;      // $4010: rate and loop
  uint8_t DmcAddress = 0;      // $4012
  uint8_t DmcLength = 0;       // $4013
  bool FiveStep = false;       // $4017 bit 7
  int Step = 0;                // the frame counter's step, 0-3 or 0-4
  int QuarterLines = 0;        // lines since its last step
  uint32_t DmcCyclesLeft = 0;  // of the sample playing; 0 none
  bool DmcStarted = false;     // a sample started since the last output
  bool NoiseSounding = false;  // at the last output
  ConsoleVoice Voices[3];      // the squares and the triangle
  int NoiseKey = -1;           // drum keys sounding; -1 none
  int DmcKey = -1;
  bool Open = false;  // the output is open
  bool Held = false;  // the notes are ended while the game stands still

  bool operator==(const ConsoleState&) const = default;
};
struct SoundState {
  // The length counters (sound.h).
  uint8_t LengthCounters[4]{};
  int LengthDivider = 0;

  // The MIDI voices (midi_voices.h).
  int SoundMode = 0;  // 0 closed, 1 MIDI output open
  platform::MidiSink* MidiHandle = nullptr;  // a platform::MidiHandle
  uint8_t ChannelMask = 0;
  int VoiceFrequency[4]{};
  int VoiceVolume[4]{};
  int VoiceNote[4]{};
  int VoiceBend[4]{};
  int VoiceLevel[4]{};
  int HeldNote[4]{};  // per voice, the note a hold ended; 0 means none

  // Console sound (console_sound.h): the switch, set once at start before
  // any cartridge opens the output, and the model.
  bool ConsoleSound = false;
  ConsoleState Console;

  bool operator==(const SoundState&) const = default;
};
extern SoundState State;

inline constexpr auto& LengthCounters = State.LengthCounters;
inline constexpr auto& LengthDivider = State.LengthDivider;
inline constexpr auto& SoundMode = State.SoundMode;
inline constexpr auto& MidiHandle = State.MidiHandle;
inline constexpr auto& ChannelMask = State.ChannelMask;
inline constexpr auto& VoiceFrequency = State.VoiceFrequency;
inline constexpr auto& VoiceVolume = State.VoiceVolume;
inline constexpr auto& VoiceNote = State.VoiceNote;
inline constexpr auto& VoiceBend = State.VoiceBend;
inline constexpr auto& VoiceLevel = State.VoiceLevel;
inline constexpr auto& HeldNote = State.HeldNote;
inline constexpr auto& ConsoleSound = State.ConsoleSound;
inline constexpr auto& Console = State.Console;

}  // namespace snd
