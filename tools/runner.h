// The headless runner behind farsk-run: loads a cartridge through the same
// start-up path as the desktop program and runs it with the headless
// backend. Tests use it in-process as well. What needs only part of it has
// a header of its own: the headless start-up (headless_start.h), the test-report
// protocol (test_report.h) and the synthesizer module for --wav
// (wav_module.h).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace farsk_tools {

struct PressRange {
  uint64_t FirstFrame;
  uint64_t LastFrame;
  uint8_t Buttons;  // console bit order: A, B, Select, Start, Up, Down, Left, Right
};

struct RunOptions {
  std::string Rom;
  // --then: cartridges opened one after the other in the same process, each
  // the way "Load Rom" opens a cartridge while another is loaded (closing
  // and freeing that one first), and each run as long as the first.
  std::vector<std::string> Then;
  std::optional<uint64_t> Frames;
  std::optional<uint64_t> Instructions;
  std::optional<uint16_t> Pc;
  std::optional<uint8_t> P;
  std::optional<uint8_t> Sp;
  std::string TraceFile;
  std::string ScreenshotFile;
  std::string MidiFile;  // --midi: the MIDI messages as a Standard MIDI File
  std::string WavFile;   // --wav: the same rendered by FluidSynth, 44.1 kHz
  bool ConsoleSound = false;  // --console-sound: MIDI from the model of the console's channels
  std::vector<PressRange> Presses;
  bool DebugLines = false;
  bool Bench = false;
  bool Report = false;
  bool Help = false;     // --help: print the help, run nothing
  bool Version = false;  // --version: print the version, run nothing
};

struct RunResult {
  int ExitCode = 0;
  std::string Error;  // one line, when ExitCode is not 0
  uint64_t Frames = 0;        // of all cartridges together
  uint64_t Instructions = 0;  // counted only when tracing or limiting
  double Seconds = 0;
};

// Parses "120-130:start" or "5:a+b"; false when malformed.
bool ParsePress(const std::string& text, PressRange& out);
// Parses the command line (without the program name) into fresh options;
// false with a message. Every option is a row of one table (runner.cpp),
// from which the usage line, --help and --version come too.
bool ParseArguments(const std::vector<std::string>& args, RunOptions& options, std::string& error);
// The usage line(s), ending in a newline; --help's text; --version's line.
std::string RunnerUsage();
std::string RunnerHelp();
std::string RunnerVersion();

// Starts headless (headless_start.h) and runs the options' cartridges.
RunResult Run(const RunOptions& options);

}  // namespace farsk_tools
