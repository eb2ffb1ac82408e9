// What the user can do in the main window: the menu commands, the keys,
// moving and repainting; and the open-file dialog.
#include <string>

#include "main/debugwindow.h"
#include "main/front.h"
#include "main/screenshot.h"
#include "main/settings.h"
#include "main/windows.h"
#include "nes/cartridge.h"
#include "nes/machine.h"
#include "nes/savestate.h"
#include "nes_ppu/palette.h"
#include "nes_ppu/render.h"
#include "nes_ppu/sequencer.h"
#include "platform/files.h"
#include "platform/window.h"
#include "snd/midi_voices.h"
#include "Vc6502/cpu.h"

namespace front {
namespace {

constexpr int SpeedMost = 250;
constexpr int SpeedLeast = 10;

void SetSpeed(int step) {
  int speed = Vc6502::Cpu.CyclesPerLine;
  if (step > 0 ? speed >= SpeedMost : speed <= SpeedLeast) return;
  Vc6502::Cpu.CyclesPerLine = speed + step;
  platform::SetWindowText(MainWindow, "Speed: " + std::to_string(Vc6502::Cpu.CyclesPerLine));
  Resume();
}

// The window is going away, or "Exit" was chosen: a battery-backed
// cartridge still loaded keeps its RAM in the battery file, then the
// program ends, also when that file cannot be written (the user is told).
[[noreturn]] void Destroying() {
  try {
    if (nes::CartridgeLoaded()) nes::CloseCartridge();
  } catch (const platform::IoError& error) {
    platform::MessageBox(MainWindow, error.what(), "Error");
  }
  Shutdown();
}

void DoCommand(int id) {
  switch (id) {
    case CmdLoadRom:
      OpenRomDialog();
      break;
    case CmdFreeRom:
      if (!nes::CartridgeLoaded()) break;
      Stop();
      if (nes::CartridgeReady()) {
        nes::ResetMachine();
        Vc6502::CpuReset(Vc6502::Cpu);
      }
      nes::FreeCartridge();
      // No cartridge is left to go on with the kept notes.
      snd::SoundSilence();
      break;
    case CmdExit:
      // A running cartridge is closed (its battery file written) on the
      // way, as when the window is closed.
      Destroying();
    case CmdReset:
      if (!nes::CartridgeReady()) break;
      nes::Running = 0;
      Vc6502::CpuReset(Vc6502::Cpu);
      nes::ResetMachine();
      Resume();
      break;
    case CmdPause:
      if (!nes::CartridgeReady()) break;
      if (nes::Running == 1) {
        Stop();
        platform::SetMenuItemCaption(MainWindow, CmdPause, "Resume");
      } else {
        platform::SetMenuItemCaption(MainWindow, CmdPause, "Pause");
        Resume();
      }
      break;
    case CmdSave:
      if (nes::CartridgeLoaded()) nes::SaveState();
      break;
    case CmdLoad:
      if (nes::CartridgeLoaded()) nes::LoadState();
      break;
    case CmdRomInfo:
      if (nes::Running != 1) break;
      Stop();
      platform::EnableWindow(MainWindow, false);
      platform::DialogBox(InfoDialogTemplate(), MainWindow, InfoDialogProc);
      break;
    case CmdPreferences:
      StandStill();
      platform::MessageBox(MainWindow, "Soon", "Options");
      GoOn();
      break;
    case CmdAbout:
      platform::EnableWindow(MainWindow, false);
      Stop();
      platform::DialogBox(AboutDialogTemplate(), MainWindow, AboutDialogProc);
      break;
    default:
      break;
  }
}

void KeyDown(int key) {
  switch (key) {
    case platform::vk::F5:
      TakeScreenshot();
      break;
    case platform::vk::F6:
      if (nes::CartridgeLoaded()) nes::SaveState();
      break;
    case platform::vk::F9:
      if (nes::CartridgeLoaded()) nes::LoadState();
      break;
    case platform::vk::OemPlus:
      if (nes::CartridgeReady()) SetSpeed(2);
      break;
    case platform::vk::OemMinus:
      if (nes::CartridgeReady()) SetSpeed(-2);
      break;
    case '1':
      nes_ppu::BackgroundLayerOn = !nes_ppu::BackgroundLayerOn;
      break;
    case '2':
      nes_ppu::SpriteLayerOn = !nes_ppu::SpriteLayerOn;
      break;
    case '5':
      nes_ppu::SetPalette(0);
      break;
    case '6':
      nes_ppu::SetPalette(1);
      break;
    case '7':
      nes_ppu::SetPalette(2);
      break;
    default:
      break;
  }
}

}  // namespace

// Stop and Resume are the front end's half of the run-loop protocol
// (Running, RunDepth, ResumedInPump), which docs/DESIGN.md sets out.
void Stop() {
  nes::Running = 0;
  snd::SoundHold();
}

void StandStill() { snd::SoundHold(); }

void GoOn() {
  if (nes::Running == 1) snd::SoundResume();
}

void Resume() {
  nes::Running = 1;
  snd::SoundResume();
  if (Vc6502::RunDepth > 0) {
    // Asked for from inside the active run loop's message pump: that loop
    // goes on, from the CPU state the command left.
    nes_ppu::ResumedInPump = 1;
    return;
  }
  Vc6502::CpuRun(Vc6502::Cpu);
}

void OpenRomDialog() {
  platform::OpenFileOptions options;
  options.Title = "Load Nes Rom";
  options.FilterDescription = "iNes File Format";
  options.FilterPattern = "*.nes";
  options.DefaultExtension = "nes";
  options.ChangeFolder = true;
  std::string path;
  StandStill();
  if (!platform::GetOpenFileName(MainWindow, options, path)) {
    GoOn();
    return;
  }
  // Opening the cartridge: the previous one is closed and freed, the new
  // one loaded, started and reset; then it runs as any resumed emulation.
  // A file the loader rejects leaves no cartridge whose notes could sound
  // again.
  if (!nes::PrepareCartridge(path)) {
    snd::SoundSilence();
    return;
  }
  Resume();
}

intptr_t MainWindowProc(platform::Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message == platform::MsgPaint) {
    if (nes_ppu::FrameBuffer) nes_ppu::FrameBuffer->Draw(window, 0, 0);
    return 0;
  }
  intptr_t result = platform::DefWindowProc(window, message, wParam, lParam);
  switch (message) {
    case platform::MsgCommand:
      DoCommand(static_cast<int>(wParam & 0xFFFF));
      break;
    case platform::MsgKeyDown:
      KeyDown(static_cast<int>(wParam));
      break;
    case platform::MsgKeyUp:
      platform::SetWindowText(MainWindow, "Farsk");
      break;
    case platform::MsgMove:
      MainLeft = platform::PointX(lParam);
      MainTop = platform::PointY(lParam);
      break;
    case platform::MsgDestroy:
      Destroying();
    default:
      break;
  }
  return result;
}

intptr_t DebugWindowProc(platform::Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  intptr_t result = platform::DefWindowProc(window, message, wParam, lParam);
  if (message == platform::MsgMove) {
    DebugLeft = platform::PointX(lParam);
    DebugTop = platform::PointY(lParam);
  }
  return result;
}

}  // namespace front
