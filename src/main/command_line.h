// The desktop program's command line, `farsk [OPTIONS] [FILE]`, beside the
// plain start with no arguments (which stays exactly as it was).
#pragma once
#include <string>
#include <vector>

namespace front {

struct CommandLine {
  bool Play = false;      // play mode: any argument but --spec (and --help, --version)
  bool Spec = false;      // --spec: the plain program, FILE opened at start
  bool RealTime = false;  // --realtime: frames at the console's rate
  int Scale = 0;          // --scale N: the picture's first size, 1-8; 0: not given
  bool Help = false;      // --help
  bool Version = false;   // --version
  std::string File;       // a cartridge to open at start; empty: none
  bool SpecSound = false;  // --spec-sound: the plain program's MIDI voices, not console sound
  std::string MidiFile;    // --midi FILE: the music heard, as a Standard MIDI File at exit
};

// The usage line, ending in a newline; --help's text (the usage and what
// each option does); --version's line. All come from the table of options
// that ParseCommandLine reads.
std::string DesktopUsage();
std::string DesktopHelp();
std::string DesktopVersion();

// Parses the arguments after the program's name into a fresh CommandLine;
// false with a message (the caller prints it and the usage line and exits
// with code 2).
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& line, std::string& error);

// Opens FILE as "Load Rom" opens a file chosen in its dialog: the folder
// becomes the current folder, the previous cartridge is closed, the file is
// loaded, started and run, with the same message boxes. When the cartridge
// cannot be started, one line on standard error says why. Returns when the
// emulation stops.
void OpenAtStart(const std::string& file);

}  // namespace front
