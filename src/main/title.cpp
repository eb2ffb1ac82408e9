// The main window's title, composed in one place from what it shows.
#include <string>

#include "main/front.h"
#include "main/title_note.h"
#include "main/windows.h"
#include "nes/cartridge.h"
#include "nes/rom.h"
#include "platform/window.h"
#include "Vc6502/cpu.h"
#include "Vc6502/state.h"

namespace front {

bool SpeedShown = false;
bool Paused = false;

namespace {

// The cartridge's name as a player knows it: its file's name without the
// last extension; "" when none is loaded.
std::string CartridgeName() {
  if (!nes::CartridgeLoaded()) return "";
  return nes::SaveFileBase(nes::RomFileName);
}

}  // namespace

std::string MainTitle() {
  if (SpeedShown) return "Speed: " + std::to_string(Vc6502::Cpu.CyclesPerLine);
  if (!PlayMode) return "Farsk";
  const std::string note = TitleNote();
  if (!note.empty()) return note;
  const std::string name = CartridgeName();
  if (name.empty()) return "Farsk";
  return name + (Paused ? " (Paused)" : "") + " - Farsk";
}

void ShowTitle() { platform::SetWindowText(MainWindow, MainTitle()); }

}  // namespace front
