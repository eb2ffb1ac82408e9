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

// The switch (ConsoleSound) and the model (Console, a ConsoleState) are in
// snd/state.h.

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
