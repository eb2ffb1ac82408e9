// Startup, the windows, the outer message loop, commands and shutdown.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
struct Window;
struct Msg;
struct MenuItem;
struct DialogTemplate;
}

namespace front {

// Menu command identifiers.
enum Command : int {
  CmdLoadRom = 40001,
  CmdFreeRom = 32002,
  CmdExit = 40003,
  CmdReset = 40004,
  CmdPause = 40005,
  CmdSave = 40007,
  CmdLoad = 40008,
  CmdRomInfo = 32000,
  CmdPreferences = 40009,
  CmdAbout = 40010,
};

extern const char* const MainClassName;   // "Farsk Window Class"
extern const char* const DebugClassName;  // "Debug Window Class"

// Dialog resources.
enum Dialog : int { AboutDialogId = 100, InfoDialogId = 103 };
enum DialogItem : int {
  // The Info dialog: its button, the group box that shows the file's name,
  // and the lines of the header's facts.
  InfoOkButton = 3000,
  InfoGroupBox = -1,
  InfoRomSize = 7,
  InfoVromSize = 8,
  InfoMapper = 9,
  InfoFourScreen = 10,
  InfoMirroring = 11,
  InfoBattery = 12,
  InfoTrainer = 13,
  // The About dialog.
  AboutOkButton = 1000,
  AboutGroupBox = 1,
  AboutVersion = 2,
  AboutCopyright = 3,
  AboutContact = -1,
};

// Menu resource "101".
std::vector<platform::MenuItem> MainMenu();
const platform::DialogTemplate& InfoDialogTemplate();
const platform::DialogTemplate& AboutDialogTemplate();

// Play mode: the program was started with a cartridge to play (`farsk
// FILE`, or with play mode's options), not as the plain program with no
// arguments or with --spec. Set once at start, before the windows are made;
// everything play mode does beside the plain program is decided by it.
extern bool PlayMode;
// Play mode's picture scale for the window at start (--scale N, 1-8); 0:
// the size the settings file remembers, else the default.
extern int FirstScale;
// The picture play mode's window shows: the frame buffer's first 256
// columns, all 240 lines.
constexpr int PictureWidth = 256, PictureHeight = 240;
// The scale of play mode's first window when neither --scale nor the
// settings file give one: 3, or the largest whole factor whose picture fits
// 90 % of a screen area of width x height (at least 1); 3 when no size is
// known (0 x 0).
int DefaultScale(int width, int height);

// The main window's title, from what it shows: "Speed: N" while a speed key
// is held; else "Farsk", and in play mode a note while it lasts
// (main/title_note.h), else the cartridge's name before it ("NAME -
// Farsk", "NAME (Paused) - Farsk" while paused by the Pause command).
// ShowTitle sets it.
std::string MainTitle();
void ShowTitle();
// A speed key changed the speed and is held (the title shows the speed
// until a key is let go).
extern bool SpeedShown;
// The emulation was stopped by the Pause command (or P) and not resumed since.
extern bool Paused;

// What play mode changes in the emulation: the frames are paced and each
// one drawn, pad 2 has its keys, a tap between two polls counts, and the
// front end, not the loader, tells of a file the loader rejects. Called by
// StartWindows when PlayMode is set.
void EnterPlayMode();

[[noreturn]] void Startup();
// Startup's steps before the message loop: the emulation connected, settings,
// windows, frame buffer, machine, the main window shown.
void StartWindows();
// Fills the emulation's hooks (nes/hooks.h) with the front end's own
// procedures: the main window, the guarded dispatch, the frame-rate counter
// and the debug lines. Modal loops dispatch through the guarded dispatch too.
void ConnectEmulation();
void CreateWindows();
void InitMachine();
[[noreturn]] void MainLoop();
// One turn of the message loop: dispatches the next message; with an empty
// queue it waits for the next event when wait is set. False when nothing
// was dispatched.
bool MainLoopStep(bool wait);
intptr_t MainWindowProc(platform::Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
intptr_t DebugWindowProc(platform::Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
[[noreturn]] void Shutdown();
// For the desktop program's exit handler (std::atexit): when the process
// ends through exit() from somewhere other than Shutdown after the windows
// started (the toolkit ends it when its display goes away), the battery
// file and the settings are written as Shutdown would write them, failures
// on standard error. Does nothing once Shutdown has begun.
void SaveOnExit();
// Set once the main window is going away ("Exit", the close box or a
// signal began the end).
extern bool Ending;
// Set while SaveOnExit has something to do: from the windows' start until
// Shutdown begins.
extern bool SaveOnExitArmed;
// Tells the user in an "Error" box of a file that was left alone, and why;
// the game goes on.
void ReportFile(const std::string& file, const std::string& reason);

// Commands.
void OpenRomDialog();
// Opens a chosen cartridge as "Load Rom" does once its dialog is confirmed:
// the previous cartridge is closed and freed, the new one loaded, started
// and run. In play mode a cartridge that cannot be started is reported: one
// line on standard error and an "Error" box, both "FILE: reason".
// In play mode the file may be an archive (its cartridge chosen from a list
// when it has several, or the one whose path in it is `entry`), and a
// cartridge started goes first in File > "Recent".
void LoadRom(const std::string& path, const std::string& entry = "");
// That report.
void ReportNotStarted(const std::string& file, const std::string& reason);
// Play mode's fullscreen: in (on), out (off, back to the window's size and
// place).
void SetFullscreen(bool on);
// Running := 1 and the emulation goes on: in the run loop that is active
// (a command handled inside its message pump), else in a new one that
// returns when the emulation stops. Notes that Stop or StandStill ended
// sound again.
void Resume();
// The emulation stops (Running := 0) and so do the notes that sound; they
// are kept for Resume.
void Stop();
// A modal window is about to hold the emulation still in its own message
// loop without stopping it: the notes that sound end. GoOn, once the window
// has closed, sounds them again if the emulation goes on (Running is 1).
void StandStill();
void GoOn();
intptr_t InfoDialogProc(platform::Window* dialog, uint32_t message, uintptr_t wParam, intptr_t lParam);
intptr_t AboutDialogProc(platform::Window* dialog, uint32_t message, uintptr_t wParam, intptr_t lParam);
void CloseInfoDialog(platform::Window* dialog);
void CloseAboutDialog(platform::Window* dialog);

// Dispatches one message; an I/O error raised while it is handled reaches
// the user as an "Error" message box naming the file and the reason.
intptr_t DispatchGuarded(const platform::Msg& msg);

}  // namespace front
