// What the user can do in the main window: the menu commands, the keys,
// moving and repainting; and the open-file dialog.
#include <cstdio>
#include <optional>
#include <string>

#include "main/debugwindow.h"
#include "main/front.h"
#include "main/play_files.h"
#include "main/screenshot.h"
#include "main/settings.h"
#include "main/windows.h"
#include "nes/cartridge.h"
#include "nes/machine.h"
#include "nes/rom.h"
#include "nes/savestate.h"
#include "nes_ppu/frame_buffer.h"
#include "nes_ppu/palette.h"
#include "nes_ppu/render.h"
#include "nes_ppu/sequencer.h"
#include "nes_ppu/state.h"
#include "platform/files.h"
#include "platform/window.h"
#include "snd/midi_voices.h"
#include "Vc6502/cpu.h"
#include "Vc6502/state.h"

namespace front {
namespace {

constexpr int SpeedMost = 250;
constexpr int SpeedLeast = 10;

void SetSpeed(int step) {
  int speed = Vc6502::Cpu.CyclesPerLine;
  if (step > 0 ? speed >= SpeedMost : speed <= SpeedLeast) return;
  Vc6502::Cpu.CyclesPerLine = speed + step;
  SpeedShown = true;
  ShowTitle();
  Resume();
}

bool AltHeld(intptr_t lParam) { return (lParam >> 29) & 1; }

// The window is going away, or "Exit" was chosen: a battery-backed
// cartridge still loaded keeps its RAM in the battery file, then the
// program ends, also when that file cannot be written (the user is told).
[[noreturn]] void Destroying() {
  Ending = true;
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
      if (PlayMode) ShowTitle();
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
        Paused = true;
        if (PlayMode) ShowTitle();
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
      if (PlayMode) PlayCommand(id);
      break;
  }
}

// Play mode's keys beside the plain ones: P and Pause pause and resume as
// the Pause command does, Tab held runs fast, F11 and Alt+Enter go in and
// out of fullscreen, Esc leaves it, F5 writes a PNG of the picture into
// the pictures folder. True when the key was one of them.
bool PlayKeyDown(int key, intptr_t lParam) {
  switch (key) {
    case 'P':
    case platform::vk::Pause:
      DoCommand(CmdPause);
      return true;
    case platform::vk::Tab:
      nes_ppu::FastForward = true;
      return true;
    case platform::vk::F11:
      SetFullscreen(!MainWindow->Fullscreen);
      return true;
    case platform::vk::Return:
      if (!AltHeld(lParam)) return false;
      SetFullscreen(!MainWindow->Fullscreen);
      return true;
    case platform::vk::Escape:
      if (MainWindow->Fullscreen) SetFullscreen(false);
      return true;
    case platform::vk::F5:
      TakePlayScreenshot();
      return true;
    default:
      return false;
  }
}

void KeyDown(int key, intptr_t lParam) {
  if (PlayMode && PlayKeyDown(key, lParam)) return;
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
  if (Paused) {
    Paused = false;
    if (PlayMode) ShowTitle();
  }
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
  // Play mode's dialog lists archives too.
  options.FilterDescription = PlayMode ? PlayFilterDescription : "iNes File Format";
  options.FilterPattern = PlayMode ? PlayFilterPattern : "*.nes";
  options.DefaultExtension = "nes";
  options.ChangeFolder = true;
  std::string path;
  StandStill();
  if (!platform::GetOpenFileName(MainWindow, options, path)) {
    GoOn();
    return;
  }
  LoadRom(path);
}

void LoadRom(const std::string& path, const std::string& entry) {
  // Opening the cartridge: the previous one is closed and freed, the new
  // one loaded, started and reset; then it runs as any resumed emulation.
  // A file the loader rejects leaves no cartridge whose notes could sound
  // again.
  std::optional<nes::CartridgeStart> opened;
  std::string chosen;
  if (PlayMode) {
    // Archives too. A file that cannot be opened at all (gone, a folder,
    // unreadable), an archive that is refused and a list to choose from
    // that is cancelled leave the cartridge that runs as it is.
    platform::File(path).Close();
    opened = PrepareFile(path, ChooseInList, entry, &chosen);
    if (!opened) {
      GoOn();
      return;
    }
  } else {
    opened = nes::PrepareCartridge(path);
  }
  const nes::CartridgeStart start = *opened;
  if (PlayMode) ShowTitle();
  if (!start) {
    snd::SoundSilence();
    if (PlayMode) ReportNotStarted(path, start.Reason());
    return;
  }
  if (PlayMode) RememberOpened(path, chosen);
  Resume();
}

void ReportNotStarted(const std::string& file, const std::string& reason) {
  std::fprintf(stderr, "farsk: %s: %s\n", file.c_str(), reason.c_str());
  if (PlayMode) platform::MessageBox(MainWindow, file + ": " + reason, "Error");
}

void SetFullscreen(bool on) {
  if (MainWindow && MainWindow->PictureWidth > 0 && MainWindow->Fullscreen != on) platform::SetFullscreen(MainWindow, on);
}

intptr_t MainWindowProc(platform::Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message == platform::MsgPaint) {
    if (nes_ppu::FrameBuffer) nes_ppu::FrameBuffer->Draw(window, 0, 0);
    return 0;
  }
  // A second close while the program ends already (a signal while an
  // "Error" box of the end is open) would destroy the window under that
  // box: the end in progress goes on instead.
  if (message == platform::MsgClose && Ending) return 0;
  intptr_t result = platform::DefWindowProc(window, message, wParam, lParam);
  switch (message) {
    case platform::MsgCommand:
      DoCommand(static_cast<int>(wParam & 0xFFFF));
      break;
    case platform::MsgKeyDown:
      KeyDown(static_cast<int>(wParam), lParam);
      break;
    case platform::MsgKeyUp:
      if (PlayMode && wParam == platform::vk::Tab) nes_ppu::FastForward = false;
      SpeedShown = false;
      ShowTitle();
      break;
    case platform::MsgKillFocus:
      // Keys let go without a key-up: fast-forward ends with Tab's.
      if (PlayMode) nes_ppu::FastForward = false;
      break;
    case platform::MsgDropFiles:
      // Only a play-mode window accepts files.
      if (PlayMode) OpenDropped(wParam);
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
