// The emulation's calls to the program around it, as a table of hooks. The
// emulation (nes, Vc6502, nes_ppu, nes_mmc, snd, input) never calls the
// front end by name: the desktop program's start-up fills the table with the
// front end's own procedures (front::ConnectEmulation), the headless runner
// does the same, and tests fill what they need. Each hook starts with a
// default that needs no front end: no window, the plain platform dispatch,
// nothing counted and no debug lines.
//
// When the hooks run: PresentFrame asks OutputWindow for the window it
// draws into (line 238 of a drawn frame); at line 240 the message pump hands
// each message to Dispatch and then CountFrame runs, once per frame, after
// the pump and before the stop decision; the loader asks OutputWindow for
// the owner of its "Unknown file format" box; mapper boards report through
// ShowDebugLine from their init and write handlers; a cartridge's start
// reports through ReportFile.
#pragma once
#include <cstdint>
#include <string>

namespace platform {
struct Window;
struct Msg;
}  // namespace platform

namespace nes {

struct FrontEndHooks {
  // The window the emulation's output goes to: the front end's main window
  // (front::MainWindow), which owns the loader's message box and shows each
  // presented frame. nullptr: no window (nothing is presented).
  platform::Window* (*OutputWindow)();
  // Dispatches one message taken by the frame's message pump.
  intptr_t (*Dispatch)(const platform::Msg& msg);
  // Counts one emulated frame (the frame-rate line).
  void (*CountFrame)();
  // Sets debug line `line` (1-7) to its label and the text.
  void (*ShowDebugLine)(const std::string& text, int line);
  // Tells the user of a file that was left alone, and why, while what was
  // being done goes on (a cartridge starts without an old save that may be
  // another cartridge's).
  void (*ReportFile)(const std::string& file, const std::string& reason);
};

// The hooks in force. Code that changes them for a while (a test) puts back
// what it found.
extern FrontEndHooks FrontEnd;
// The table as the program starts: the defaults above.
FrontEndHooks DefaultFrontEnd();

}  // namespace nes
