// Bringing the program up and taking it down: the settings, the two window
// classes and windows, the frame buffer, the machine's one-time set-up, the
// outer message loop and the shutdown.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "input/joypad.h"
#include "input/state.h"
#include "main/battery_watch.h"
#include "main/debugwindow.h"
#include "main/front.h"
#include "main/recent.h"
#include "main/settings.h"
#include "main/title_note.h"
#include "main/windows.h"
#include "nes/cartridge.h"
#include "nes/hooks.h"
#include "nes/loader.h"
#include "nes/rom.h"
#include "nes_ppu/frame_buffer.h"
#include "nes_ppu/palette.h"
#include "nes_ppu/sequencer.h"
#include "nes_ppu/state.h"
#include "platform/end_signals.h"
#include "platform/files.h"
#include "platform/window.h"
#include "snd/midi_voices.h"
#include "Vc6502/cpu.h"

namespace front {

namespace {
// The frame buffer StartWindows made, until Shutdown.
std::unique_ptr<platform::FastDib> ProgramFrame;
}  // namespace

bool PlayMode = false;
int FirstScale = 0;
bool Ending = false;
bool SaveOnExitArmed = false;

const char* const MainClassName = "Farsk Window Class";
const char* const DebugClassName = "Debug Window Class";

std::vector<platform::MenuItem> MainMenu() {
  using platform::MenuItem;
  const MenuItem separator{"", 0, {}};
  return {
      MenuItem{"File", 0, {{"Load Rom", CmdLoadRom, {}}, {"Free Rom", CmdFreeRom, {}}, separator, {"Exit", CmdExit, {}}}},
      MenuItem{"Cpu",
               0,
               {{"Reset", CmdReset, {}}, {"Pause", CmdPause, {}}, separator, {"Save", CmdSave, {}}, {"Load", CmdLoad, {}}}},
      MenuItem{"Options", 0, {{"Rom info", CmdRomInfo, {}}, {"Prefrences", CmdPreferences, {}}}},
      MenuItem{"Help", 0, {{"About", CmdAbout, {}}}},
  };
}

int DefaultScale(int width, int height) {
  constexpr int Usual = 3;
  if (width <= 0 || height <= 0) return Usual;
  int scale = Usual;
  while (scale > 1 && (int64_t{PictureWidth} * scale * 10 > int64_t{width} * 9 ||
                       int64_t{PictureHeight} * scale * 10 > int64_t{height} * 9)) {
    --scale;
  }
  return scale;
}

namespace {

// Play mode's main window: it scales its picture, can be resized and made
// fullscreen, and stands where the settings file remembers (else where the
// window system puts it), at the size --scale asks, else the remembered
// one, else the default.
void MakePlayWindow() {
  platform::Placement normal = PlayPlacement;
  if (FirstScale > 0 || normal.Width <= 0 || normal.Height <= 0) {
    int screenWidth = 0, screenHeight = 0;
    platform::AvailableScreenArea(screenWidth, screenHeight);
    const int scale = FirstScale > 0 ? FirstScale : DefaultScale(screenWidth, screenHeight);
    normal.Width = PictureWidth * scale;
    normal.Height = PictureHeight * scale;
  }
  platform::MakePictureWindow(MainWindow, PictureWidth, PictureHeight, normal, PlayMaximized, PlayFullscreen);
}

}  // namespace

void EnterPlayMode() {
  nes_ppu::RealTime = true;
  nes_ppu::DrawEveryFrame = true;
  input::PadTwoKeys = true;
  input::KeepTaps = true;
  nes::UnknownFormatBox = false;
}

void CreateWindows() {
  platform::WindowClass mainClass;
  mainClass.Name = MainClassName;
  mainClass.Style = platform::ClassHorizontalRedraw | platform::ClassVerticalRedraw;
  mainClass.Proc = MainWindowProc;
  mainClass.Icon = "MAINICON";
  mainClass.Cursor = "arrow";
  mainClass.Background = platform::ColorWindowFrame + 1;
  mainClass.MenuName = "Farsk Window Menu";
  platform::RegisterClass(mainClass);
  // The window's menu is given before the backend sees the window.
  MainWindow = platform::CreateWindow(MainClassName, "Farsk", MainLeft, MainTop, MainWidth, MainHeight, nullptr, 0,
                                      MainWindowProc);
  MainWindow->Menu = PlayMode ? PlayMenu() : MainMenu();
  MainWindow->AcceptsFiles = PlayMode;
  platform::CurrentBackend().WindowChanged(*MainWindow);
  if (PlayMode) MakePlayWindow();

  platform::WindowClass debugClass;
  debugClass.Name = DebugClassName;
  debugClass.Style = platform::ClassHorizontalRedraw | platform::ClassVerticalRedraw;
  debugClass.Proc = DebugWindowProc;
  debugClass.Cursor = "arrow";
  debugClass.Background = platform::ColorButtonFace + 1;
  platform::RegisterClass(debugClass);
  CreateDebugWindow(DebugLeft, DebugTop, DebugWidth, DebugHeight, DebugWindowProc);
}

void InitMachine() {
  Vc6502::PowerOn();
  LoadKeyBindings();
  nes::PrgRom = nullptr;
  nes::ChrRom = nullptr;
  nes_ppu::SetPalette(1);
  nes_ppu::FillLineTable();
}

namespace {

// Play mode's frame count: a title note also ends on the first frame after
// its time, and the battery file is kept up to date.
void CountPlayFrame() {
  CountFrame();
  ExpireTitleNote();
  WatchBattery();
}

}  // namespace

void ReportFile(const std::string& file, const std::string& reason) {
  StandStill();
  platform::MessageBox(MainWindow, file + ": " + reason, "Error");
  GoOn();
}

void ConnectEmulation() {
  nes::FrontEnd.OutputWindow = [] { return MainWindow; };
  nes::FrontEnd.Dispatch = DispatchGuarded;
  nes::FrontEnd.CountFrame = PlayMode ? CountPlayFrame : CountFrame;
  nes::FrontEnd.ShowDebugLine = ShowDebugLine;
  nes::FrontEnd.ReportFile = ReportFile;
  platform::SetModalDispatcher(DispatchGuarded);
}

void StartWindows() {
  ConnectEmulation();
  if (PlayMode) EnterPlayMode();
  LoadSettings();
  if (PlayMode) LoadRecentFiles();
  CreateWindows();
  // Logout, a closed terminal and Ctrl+C close the main window as its
  // close box does: the battery file, the settings, the end.
  platform::CloseOnEndSignals(MainWindow);
  SaveOnExitArmed = true;
  Ending = false;
  // The frame buffer is the front end's: a start after a power-on (which
  // only lets go of nes_ppu::FrameBuffer) makes a new one in its place.
  ProgramFrame = std::make_unique<platform::FastDib>();
  ProgramFrame->SetSize(nes_ppu::FrameWidth, nes_ppu::FrameHeight, 8);
  nes_ppu::FrameBuffer = ProgramFrame.get();
  InitMachine();
  platform::ShowWindow(MainWindow, true);
}

void Startup() {
  StartWindows();
  MainLoop();
}

bool MainLoopStep(bool wait) {
  platform::Msg msg;
  if (platform::PeekMessage(msg)) {
    DispatchGuarded(msg);
    return true;
  }
  // Nothing is queued: wait for the toolkit's next event instead of asking
  // again at once; the messages and their order stay the same. A title note
  // (play mode) ends on time also while the game stands still, and a paused
  // game in play mode still gets its battery file written when it is due.
  if (PlayMode) WatchBattery(true);
  if (!wait) return false;
  uint64_t deadline = TitleNoteDeadline();
  if (const uint64_t due = PlayMode ? BatteryDue() : 0) deadline = deadline ? std::min(deadline, due) : due;
  if (deadline) {
    platform::CurrentBackend().WaitEventsUntil(deadline);
    ExpireTitleNote();
  } else {
    platform::CurrentBackend().WaitEvents();
  }
  return false;
}

void MainLoop() {
  for (;;) MainLoopStep(true);
}

void SaveOnExit() {
  if (!SaveOnExitArmed) return;
  SaveOnExitArmed = false;
  // The process ends from outside the message loop (the toolkit lost its
  // display and ended it): what the close box keeps is kept all the same,
  // in its order. There is no window left to show a failure in.
  try {
    if (nes::CartridgeLoaded()) nes::CloseCartridge();
  } catch (const platform::IoError& error) {
    std::fprintf(stderr, "farsk: %s\n", error.what());
  }
  try {
    SaveSettings();
  } catch (const platform::IoError& error) {
    std::fprintf(stderr, "farsk: %s\n", error.what());
  }
}

void Shutdown() {
  SaveOnExitArmed = false;
  snd::SoundClose();
  try {
    SaveSettings();
  } catch (const platform::IoError& error) {
    // The settings are lost, but the program still ends.
    platform::MessageBox(MainWindow, error.what(), "Error");
  }
  nes_ppu::FrameBuffer = nullptr;
  ProgramFrame.reset();
  // A normal end: play mode says so to whoever started it (a file manager,
  // xdg-open); the plain program ends with code 1.
  std::exit(PlayMode ? 0 : 1);
}

}  // namespace front
