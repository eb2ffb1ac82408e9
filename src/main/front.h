// Startup, the windows, the outer message loop, commands and shutdown.
#pragma once
#include <cstdint>

namespace platform {
struct Window;
struct Msg;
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

void Startup();
void CreateWindows();
void InitMachine();
void MainLoop();
intptr_t MainWindowProc(platform::Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
intptr_t DebugWindowProc(platform::Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
[[noreturn]] void Shutdown();

// Dispatches one message; an I/O error raised while it is handled reaches
// the user as an "Error" message box naming the file and the reason.
intptr_t DispatchGuarded(const platform::Msg& msg);

}  // namespace front
