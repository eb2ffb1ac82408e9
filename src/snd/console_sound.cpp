// Console sound: the listener's model of the console's sound channels and
// the MIDI it sends from that model once a frame.
//
// The model follows the console: a fourth-register write loads the length
// counter from the 32-entry table (when the channel is enabled in $4015)
// and restarts the envelope; the frame counter clocks envelopes and the
// triangle's linear counter at every step (a quarter frame) and length
// counters and sweeps at every second one; $4017 chooses the 4- or 5-step
// sequence and starts it again.
//
// The MIDI: a tone channel that starts sounding gets a note-on at the
// nearest key of its exact frequency, plus a pitch bend (range 12
// semitones); while it sounds, pitch changes are bends and a new key is
// taken only when the pitch leaves the bend range, so that vibrato, slides
// and arpeggios stay one note as on the console; its level becomes the
// channel volume; when it stops (length or linear counter out, disabled,
// muted by the sweep, volume 0, a square period under 8, a triangle period
// under 2) its note ends. The noise and the DMC are hits on the percussion
// channel.
#include "snd/console_sound.h"

#include <algorithm>
#include <cmath>

#include "snd/midi_voices.h"
#include "snd/state.h"

namespace snd {

const uint8_t ConsoleLengthTable[32] = {10, 254, 20, 2,  40, 4,  80, 6,  160, 8,  60, 10, 14, 12, 26, 14,
                                        12, 16,  24, 18, 48, 20, 96, 22, 192, 24, 72, 26, 16, 28, 32, 30};

namespace {

constexpr double CpuClock = 1789773.0;
constexpr int Square1 = 0, Triangle = 2, Noise = 3;
constexpr int ToneMidiChannel[3] = {ConsoleSquare1Channel, ConsoleSquare2Channel, ConsoleTriangleChannel};

// Bits of the registers.
constexpr uint8_t DutyBits = 0xC0;
constexpr uint8_t DutyHalf = 0x80;          // 50 %
constexpr uint8_t HaltBit = 0x20;           // length counter halt, envelope loop
constexpr uint8_t ConstantBit = 0x10;       // constant volume
constexpr uint8_t TriangleControl = 0x80;   // length halt and linear counter control
constexpr uint8_t SweepOn = 0x80;
constexpr uint8_t SweepNegate = 0x08;
constexpr uint8_t DmcLoop = 0x40;
constexpr uint8_t NoiseShortMode = 0x80;

// CPU cycles per sample bit, by $4010 bits 0-3.
constexpr uint16_t DmcRates[16] = {428, 380, 340, 320, 286, 254, 226, 214, 190, 160, 142, 128, 106, 84, 72, 54};

constexpr int DrumKeys[8] = {35, 40, 41, 43, 45, 47, 48, 50};
constexpr int ToneVelocity = 127;
constexpr int DmcVelocity = 110;

void Send(uint32_t status, uint32_t data1, uint32_t data2 = 0) {
  platform::MidiOutShortMsg(MidiHandle, status | (data1 & 0x7F) << 8 | (data2 & 0x7F) << 16);
}

ConsoleChannel& Channel(int c) { return Console.Channels[c]; }

// --- the model ---

int SweepTarget(int c) {
  const ConsoleChannel& ch = Channel(c);
  const int change = ch.Period >> (ch.Sweep & 7);
  if (!(ch.Sweep & SweepNegate)) return ch.Period + change;
  // The first square subtracts in ones' complement, the second in two's.
  return ch.Period - change - (c == Square1 ? 1 : 0);
}

bool SweepMutes(int c) { return Channel(c).Period < 8 || SweepTarget(c) > 0x7FF; }

int EnvelopeLevel(const ConsoleChannel& ch) {
  return (ch.Control & ConstantBit) ? ch.Control & 0x0F : ch.EnvelopeDecay;
}

void ClockEnvelope(ConsoleChannel& ch) {
  if (ch.EnvelopeStart) {
    ch.EnvelopeStart = false;
    ch.EnvelopeDecay = 15;
    ch.EnvelopeDivider = ch.Control & 0x0F;
  } else if (ch.EnvelopeDivider == 0) {
    ch.EnvelopeDivider = ch.Control & 0x0F;
    if (ch.EnvelopeDecay > 0) --ch.EnvelopeDecay;
    else if (ch.Control & HaltBit) ch.EnvelopeDecay = 15;
  } else {
    --ch.EnvelopeDivider;
  }
}

void ClockLinear(ConsoleChannel& ch) {
  if (ch.LinearReload) ch.Linear = ch.Control & 0x7F;
  else if (ch.Linear > 0) --ch.Linear;
  if (!(ch.Control & TriangleControl)) ch.LinearReload = false;
}

void ClockSweep(int c) {
  ConsoleChannel& ch = Channel(c);
  if (ch.SweepDivider == 0 && (ch.Sweep & SweepOn) && (ch.Sweep & 7) != 0 && !SweepMutes(c)) {
    ch.Period = SweepTarget(c);
  }
  if (ch.SweepDivider == 0 || ch.SweepReload) {
    ch.SweepDivider = (ch.Sweep >> 4) & 7;
    ch.SweepReload = false;
  } else {
    --ch.SweepDivider;
  }
}

// CPU cycles the DMC takes to play its sample once.
uint32_t SampleCycles() { return (Console.DmcLength * 16u + 1) * 8u * DmcRates[Console.DmcControl & 0x0F]; }

void QuarterFrame() {
  ClockEnvelope(Channel(0));
  ClockEnvelope(Channel(1));
  ClockEnvelope(Channel(Noise));
  ClockLinear(Channel(Triangle));
  if (Console.DmcCyclesLeft > 0) {
    if (Console.DmcCyclesLeft > static_cast<uint32_t>(ConsoleQuarterCycles)) {
      Console.DmcCyclesLeft -= ConsoleQuarterCycles;
    } else if (Console.DmcControl & DmcLoop) {
      // A looping sample plays on as one sound.
      Console.DmcCyclesLeft += SampleCycles() - ConsoleQuarterCycles;
    } else {
      Console.DmcCyclesLeft = 0;
    }
  }
}

void HalfFrame() {
  for (int c = 0; c < 4; ++c) {
    ConsoleChannel& ch = Channel(c);
    const bool halt = ch.Control & (c == Triangle ? TriangleControl : HaltBit);
    if (!halt && ch.Length > 0) --ch.Length;
  }
  ClockSweep(0);
  ClockSweep(1);
}

// One step of the frame counter: in the 4-step sequence every step clocks
// the quarter-frame units and steps 1 and 3 the half-frame ones too; in the
// 5-step sequence step 3 clocks nothing and the half-frame steps are 1 and 4.
void FrameCounterStep() {
  const int step = Console.Step;
  const int steps = Console.FiveStep ? 5 : 4;
  Console.Step = (step + 1) % steps;
  if (Console.FiveStep && step == 3) return;
  QuarterFrame();
  if (step == 1 || step == steps - 1) HalfFrame();
}

void LoadLength(ConsoleChannel& ch, uint8_t value) {
  if (ch.Enabled) ch.Length = ConsoleLengthTable[value >> 3];
}

void StartSample() {
  Console.DmcCyclesLeft = SampleCycles();
  Console.DmcStarted = true;
}

// --- the MIDI ---

int Clamp(int v, int low, int high) { return std::min(std::max(v, low), high); }

void NoteOff(int midiChannel, int& key) {
  if (key < 0) return;
  Send(0x80 + midiChannel, key, 0);
  key = -1;
}

void SendBend(int midiChannel, int bend) { Send(0xE0 + midiChannel, bend & 0x7F, bend >> 7); }
void SendVolume(int midiChannel, int volume) { Send(0xB0 + midiChannel, 7, volume); }

// Whether tone channel c sounds, and at which level (CC7) and pitch.
bool ToneSounds(int c, int& volume, double& pitch) {
  const ConsoleChannel& ch = Channel(c);
  if (ch.Length == 0) return false;
  if (c == Triangle) {
    if (ch.Linear == 0 || ch.Period < 2) return false;
    volume = ConsoleTriangleVolume;
  } else {
    const int level = EnvelopeLevel(ch);
    if (level == 0 || SweepMutes(c)) return false;
    volume = ConsoleVolumeOf(level);
  }
  pitch = ConsolePitch(c, ch.Period);
  return true;
}

int ToneProgram(int c) {
  if (c == Triangle) return ConsoleProgramTriangle;
  return (Channel(c).Control & DutyBits) == DutyHalf ? ConsoleProgramSquare : ConsoleProgramPulse;
}

void OutputTone(int c) {
  ConsoleVoice& voice = Console.Voices[c];
  const int midi = ToneMidiChannel[c];
  int volume = 0;
  double pitch = 0;
  if (!ToneSounds(c, volume, pitch)) {
    NoteOff(midi, voice.Key);
    return;
  }
  if (voice.Key >= 0 && std::fabs(pitch - voice.Key) > ConsoleBendRange) NoteOff(midi, voice.Key);
  const bool starts = voice.Key < 0;
  const int key = starts ? Clamp(static_cast<int>(std::lround(pitch)), 0, 127) : voice.Key;
  const int bend = ConsoleBendValue(pitch - key);
  if (starts) {
    // A new duty takes effect with the next note.
    const int program = ToneProgram(c);
    if (program != voice.Program) Send(0xC0 + midi, program);
    voice.Program = program;
  }
  if (volume != voice.Volume) SendVolume(midi, volume);
  voice.Volume = volume;
  if (bend != voice.Bend) SendBend(midi, bend);
  voice.Bend = bend;
  if (starts) {
    Send(0x90 + midi, key, ToneVelocity);
    voice.Key = key;
  }
}

void OutputNoise() {
  const ConsoleChannel& ch = Channel(Noise);
  const int level = EnvelopeLevel(ch);
  const bool sounds = ch.Length > 0 && level > 0;
  if (sounds && !Console.NoiseSounding) {
    NoteOff(ConsoleDrumChannel, Console.NoiseKey);
    Console.NoiseKey = ConsoleNoiseKey(ch.Tune);
    Send(0x90 + ConsoleDrumChannel, Console.NoiseKey, Clamp(ConsoleVolumeOf(level) * 127 / ConsoleVolumeTop, 1, 127));
  } else if (!sounds) {
    NoteOff(ConsoleDrumChannel, Console.NoiseKey);
  }
  Console.NoiseSounding = sounds;
}

void OutputDmc() {
  if (Console.DmcStarted) {
    Console.DmcStarted = false;
    NoteOff(ConsoleDrumChannel, Console.DmcKey);
    Console.DmcKey = ConsoleDmcKey(Console.DmcAddress);
    Send(0x90 + ConsoleDrumChannel, Console.DmcKey, DmcVelocity);
  } else if (Console.DmcCyclesLeft == 0) {
    NoteOff(ConsoleDrumChannel, Console.DmcKey);
  }
}

void EndNotes() {
  for (int c = 0; c < 3; ++c) NoteOff(ToneMidiChannel[c], Console.Voices[c].Key);
  NoteOff(ConsoleDrumChannel, Console.NoiseKey);
  NoteOff(ConsoleDrumChannel, Console.DmcKey);
}

}  // namespace

double ConsolePitch(int channel, int period) {
  const double divider = (channel == Triangle ? 32.0 : 16.0) * (period + 1);
  return 69.0 + 12.0 * std::log2(CpuClock / divider / 440.0);
}

int ConsoleBendValue(double semitones) {
  return Clamp(8192 + static_cast<int>(std::lround(semitones * 8192.0 / ConsoleBendRange)), 0, 16383);
}

int ConsoleVolumeOf(int level) {
  return static_cast<int>(std::lround(ConsoleVolumeTop * std::sqrt(Clamp(level, 0, 15) / 15.0)));
}

int ConsoleNoiseKey(uint8_t tune) {
  if (tune & NoiseShortMode) return 53;  // the metallic mode: ride bell
  const int index = tune & 0x0F;         // 0 is the highest
  if (index <= 3) return 42;             // closed hi-hat
  if (index <= 9) return 38;             // snare
  return 36;                             // bass drum
}

int ConsoleDmcKey(uint8_t address) { return DrumKeys[(address ^ (address >> 3)) & 7]; }

void ConsoleOpen() {
  Console = ConsoleState{};
  MidiHandle = platform::MidiOutOpen();
  platform::MidiOutReset(MidiHandle);
  Console.Open = true;
  for (int c = 0; c < 3; ++c) {
    const int midi = ToneMidiChannel[c];
    // RPN 0, the pitch-bend range: 12 semitones, 0 cents; then no RPN.
    Send(0xB0 + midi, 101, 0);
    Send(0xB0 + midi, 100, 0);
    Send(0xB0 + midi, 6, ConsoleBendRange);
    Send(0xB0 + midi, 38, 0);
    Send(0xB0 + midi, 101, 127);
    Send(0xB0 + midi, 100, 127);
  }
}

void ConsoleWrite(uint16_t address, uint8_t value) {
  if (address == 0x4015) {
    for (int c = 0; c < 4; ++c) {
      ConsoleChannel& ch = Channel(c);
      ch.Enabled = value & (1 << c);
      if (!ch.Enabled) ch.Length = 0;
    }
    if (!(value & 0x10)) Console.DmcCyclesLeft = 0;
    else if (Console.DmcCyclesLeft == 0) StartSample();
    return;
  }
  if (address == 0x4017) {
    Console.FiveStep = value & 0x80;
    Console.Step = 0;
    Console.QuarterLines = 0;
    if (Console.FiveStep) {
      QuarterFrame();
      HalfFrame();
    }
    return;
  }
  switch (address) {
    case 0x4010: Console.DmcControl = value; return;
    case 0x4011: return;  // the direct level: PCM, not representable as MIDI
    case 0x4012: Console.DmcAddress = value; return;
    case 0x4013: Console.DmcLength = value; return;
    default: break;
  }
  if (address < 0x4000 || address > 0x400F) return;
  const int c = (address - 0x4000) / 4;
  ConsoleChannel& ch = Channel(c);
  switch (address & 3) {
    case 0: ch.Control = value; break;
    case 1:
      ch.Sweep = value;
      ch.SweepReload = true;
      break;
    case 2:
      if (c == Noise) ch.Tune = value;
      else ch.Period = (ch.Period & 0x700) | value;
      break;
    case 3:
      LoadLength(ch, value);
      if (c == Noise) {
        ch.EnvelopeStart = true;
        break;
      }
      ch.Period = (ch.Period & 0xFF) | (value & 7) << 8;
      if (c == Triangle) ch.LinearReload = true;
      else ch.EnvelopeStart = true;
      break;
  }
}

void ConsoleLine(int scanline) {
  if (++Console.QuarterLines >= ConsoleQuarterLines) {
    Console.QuarterLines = 0;
    FrameCounterStep();
  }
  if (scanline == ConsoleOutputLine) ConsoleOutput();
}

void ConsoleOutput() {
  if (!Console.Open || Console.Held) return;
  for (int c = 0; c < 3; ++c) OutputTone(c);
  OutputNoise();
  OutputDmc();
}

void ConsoleHold() {
  if (!Console.Open || Console.Held) return;
  EndNotes();
  Console.Held = true;
}

void ConsoleResume() {
  if (!Console.Open || !Console.Held) return;
  Console.Held = false;
  // The tone channels sound again as the model has them; a drum hit that
  // the hold ended is not struck again.
  for (int c = 0; c < 3; ++c) {
    // What the synthesizer has is sent again: it may have been reset.
    Console.Voices[c].Volume = -1;
    Console.Voices[c].Bend = -1;
    OutputTone(c);
  }
}

void ConsoleSilence() {
  if (!Console.Open) return;
  EndNotes();
  // The model back to the console's power-on state: nothing sounds again.
  Console = ConsoleState{};
  Console.Open = true;
}

void ConsoleClosed() { Console = ConsoleState{}; }

}  // namespace snd
