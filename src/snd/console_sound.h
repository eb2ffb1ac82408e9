// Console sound: a listener beside the sound registers that keeps its own
// model of the console's five sound channels (length counters, envelopes,
// the triangle's linear counter, sweep, the $4015 enables, the frame
// counter's 4/5-step sequence, DMC sample starts) and, once a frame, sends
// what changed in it as MIDI. It only listens: the registers the game reads
// back, the length counters and the status byte of snd/sound.h stay as they
// are. Off unless the program is started with it (play mode, farsk-run
// --console-sound); then it takes the place of the four MIDI voices of
// snd/midi_voices.h, which send nothing.
#pragma once
#include <cstdint>

namespace snd {

// The switch, set once at start before any cartridge opens the output.
extern bool ConsoleSound;

// MIDI channels (0-based): the two squares, the triangle, and the General
// MIDI percussion channel (10) for the noise and the DMC.
constexpr int ConsoleSquare1Channel = 0;
constexpr int ConsoleSquare2Channel = 1;
constexpr int ConsoleTriangleChannel = 2;
constexpr int ConsoleDrumChannel = 9;
constexpr int ConsoleBendRange = 12;  // semitones, set with RPN 0 at open
// General MIDI programs (0-based): squares at 50 % duty, squares at the
// narrower duties, the triangle.
constexpr int ConsoleProgramSquare = 80;  // Lead 1 (square)
constexpr int ConsoleProgramPulse = 81;   // Lead 2 (sawtooth): the bright, thin pulses
constexpr int ConsoleProgramTriangle = 79;  // Ocarina: soft, nearly a sine
// Channel volume (CC7) of a level of 15; level l gets top x sqrt(l / 15),
// since the synthesizer's gain follows the square of CC7.
constexpr int ConsoleVolumeTop = 110;
constexpr int ConsoleTriangleVolume = 110;  // the triangle has no volume control
// The line of the frame at which the frame's MIDI goes out (the start of
// vertical blank, before the frame's message pump).
constexpr int ConsoleOutputLine = 240;
// Lines between two clocks of the frame counter (a quarter of the frame).
constexpr int ConsoleQuarterLines = 61;
// CPU cycles of one quarter frame, for the DMC's sample lengths.
constexpr int ConsoleQuarterCycles = 7445;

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
};

// What was last sent on a MIDI channel; -1: nothing yet.
struct ConsoleVoice {
  int Key = -1;  // the note sounding; -1 none
  int Bend = -1;
  int Volume = -1;
  int Program = -1;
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
};
extern ConsoleState Console;

extern const uint8_t ConsoleLengthTable[32];

// Opens the MIDI output and starts the model from the console's power-on
// state; sends the pitch-bend range and the programs.
void ConsoleOpen();
// Every sound-register write ($4000-$4013, $4015, $4017).
void ConsoleWrite(uint16_t address, uint8_t value);
// Every scanline: the frame counter's clock, and the frame's MIDI at its
// output line.
void ConsoleLine(int scanline);
// Sends what changed in the model since the last output.
void ConsoleOutput();
// The held-notes rule (snd/midi_voices.h): end the sounding notes and keep
// them; sound the tone channels again as the model has them; end them for
// good (the model back to silence). ConsoleClosed forgets the notes when the
// output is closed (its reset has ended them).
void ConsoleHold();
void ConsoleResume();
void ConsoleSilence();
void ConsoleClosed();

// The mapping, for tests: the key (fractional MIDI note) of a square's or
// the triangle's timer period, the bend of a distance in semitones from
// the key, CC7 of a level 0-15, the drum key of a noise setting ($400E)
// and of a DMC sample address ($4012).
double ConsolePitch(int channel, int period);
int ConsoleBendValue(double semitones);
int ConsoleVolumeOf(int level);
int ConsoleNoiseKey(uint8_t tune);
int ConsoleDmcKey(uint8_t address);

}  // namespace snd
