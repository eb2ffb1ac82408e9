// The "Info" dialog (the loaded cartridge's header) and the "About" dialog.
#include <string>

#include "main/front.h"
#include "main/windows.h"
#include "platform/window.h"
#include "nes/rom.h"

namespace front {
namespace {

using platform::ControlKind;

// Popup, visible, caption, system menu, modal frame, 3D look, own font.
constexpr uint32_t DialogStyle = 0x90C800C4;

platform::DialogTemplate MakeInfoTemplate() {
  platform::DialogTemplate t;
  t.Resource = InfoDialogId;
  t.Caption = "Info";
  t.X = 10;
  t.Y = 10;
  t.Width = 122;
  t.Height = 108;
  t.FontFace = "MS Sans Serif";
  t.FontPoints = 8;
  t.FontWeight = 700;
  t.Style = DialogStyle;
  t.Controls = {
      {InfoOkButton, ControlKind::PushButton, "Ok", 40, 92, 40, 12},
      {InfoGroupBox, ControlKind::GroupBox, "Rom Info", 6, 7, 110, 81},
      {InfoRomSize, ControlKind::Static, "Rom size:", 12, 18, 100, 8},
      {InfoVromSize, ControlKind::Static, "Vrom size", 12, 28, 100, 8},
      {InfoMapper, ControlKind::Static, "Using Memory Mapper ", 12, 37, 100, 8},
      {InfoBattery, ControlKind::Static, "Battery", 12, 46, 100, 8},
      {InfoTrainer, ControlKind::Static, "Trainer", 12, 55, 100, 8},
      {InfoMirroring, ControlKind::Static, "Mirroring", 12, 65, 100, 8},
      {InfoFourScreen, ControlKind::Static, "Four Screen :", 12, 74, 100, 8},
  };
  return t;
}

// Unlike the Info dialog's, these texts are final, since AboutDialogProc has no MsgInitDialog case
// to replace them.
platform::DialogTemplate MakeAboutTemplate() {
  platform::DialogTemplate t;
  t.Resource = AboutDialogId;
  t.Caption = "About Farsk";
  t.X = 10;
  t.Y = 10;
  t.Width = 135;
  t.Height = 100;
  t.FontFace = "MS Sans Serif";
  t.FontPoints = 8;
  t.FontWeight = 700;
  t.Style = DialogStyle;
  t.Controls = {
      {AboutGroupBox, ControlKind::GroupBox, "Farsk", 4, 0, 128, 80},
      {AboutVersion, ControlKind::CentredStatic, "Farsk\nversion 0.1.2", 8, 12, 88, 36},
      {AboutCopyright, ControlKind::Static, "Farsk (c) 1999", 12, 52, 80, 8},
      {AboutContact, ControlKind::Static, "Contact: the Farsk developers", 8, 68, 92, 8},
      {AboutOkButton, ControlKind::PushButton, "OK", 48, 84, 40, 12},
  };
  return t;
}

const char* YesNo(bool yes) { return yes ? "Yes" : "No"; }

// Reads the cartridge's values once, as the dialog opens; nothing refreshes the lines while it
// stays open.
void SetInfoTexts(platform::Window* dialog) {
  using platform::SetDlgItemText;
  SetDlgItemText(dialog, InfoGroupBox, nes::RomFileName);
  SetDlgItemText(dialog, InfoMapper,
                 nes::MapperNumber == 0 ? std::string("Not using any memory mapper")
                                        : "Using memory mapper " + std::to_string(nes::MapperNumber));
  // Header byte 4 counts units of 16 KB, so a value of 2 shows "Rom Size :32 Kb".
  SetDlgItemText(dialog, InfoRomSize, "Rom Size :" + std::to_string(nes::RomHeader[4] * 16) + " Kb");
  // Header byte 5 counts units of 8 KB, so 1 shows "VRom Size :8 Kb" and 0 shows "VRom Size :0
  // Kb".
  SetDlgItemText(dialog, InfoVromSize, "VRom Size :" + std::to_string(nes::RomHeader[5] * 8) + " Kb");
  SetDlgItemText(dialog, InfoMirroring, std::string("Mirroring : ") + YesNo(nes::Mirroring != 0));
  // The mask leaves either 0 or the flag's own bit, and the conversion to bool turns whatever is
  // not 0 into "Yes".
  SetDlgItemText(dialog, InfoBattery, std::string("Battery : ") + YesNo(nes::RomControl1 & nes::HeaderBattery));
  SetDlgItemText(dialog, InfoTrainer, std::string("Trainer : ") + YesNo(nes::RomControl1 & nes::HeaderTrainer));
  SetDlgItemText(dialog, InfoFourScreen, (nes::RomControl1 & nes::HeaderFourScreen) ? "FourScreen : Yes" : "Four Screen : No");
}

// Both dialogs close the same way: the main window comes back, the dialog
// ends, and a cartridge that can run runs again.
void CloseDialog(platform::Window* dialog) {
  // A second close request for a dialog that has already ended stops here; otherwise it would
  // bring the main window forward and call Resume once more.
  if (platform::DialogEnded(dialog)) return;
  // The main window is enabled before it is brought forward, so that it already accepts input when
  // it gets the foreground.
  platform::EnableWindow(MainWindow, true);
  platform::SetForegroundWindow(MainWindow);
  platform::EndDialog(dialog, 0);
  // This has to stay the last step: Resume may enter a new run loop and return only when the
  // emulation stops, so whatever followed it would wait until then. Without a cartridge that is
  // ready, the emulation stays stopped.
  if (nes::CartridgeReady()) Resume();
}

}  // namespace

// The template is built on the first call and kept until the program ends, so callers may hold on
// to the reference.
const platform::DialogTemplate& InfoDialogTemplate() {
  static const platform::DialogTemplate t = MakeInfoTemplate();
  return t;
}

const platform::DialogTemplate& AboutDialogTemplate() {
  static const platform::DialogTemplate t = MakeAboutTemplate();
  return t;
}

void CloseInfoDialog(platform::Window* dialog) { CloseDialog(dialog); }
void CloseAboutDialog(platform::Window* dialog) { CloseDialog(dialog); }

// The OK button and the close box both end in CloseInfoDialog. Each path returns 0, whether or not
// the message was acted on.
intptr_t InfoDialogProc(platform::Window* dialog, uint32_t message, uintptr_t wParam, intptr_t) {
  switch (message) {
    case platform::MsgInitDialog:
      SetInfoTexts(dialog);
      break;
    case platform::MsgCommand:
      // The low 16 bits of wParam carry the control's identifier; the bits above can hold a
      // notification code and must be masked off before comparing.
      if ((wParam & 0xFFFF) == InfoOkButton) CloseInfoDialog(dialog);
      break;
    case platform::MsgClose:
      CloseInfoDialog(dialog);
      break;
    default:
      break;
  }
  return 0;
}

// Works as InfoDialogProc does, but has nothing to fill in when the dialog opens.
intptr_t AboutDialogProc(platform::Window* dialog, uint32_t message, uintptr_t wParam, intptr_t) {
  switch (message) {
    case platform::MsgCommand:
      if ((wParam & 0xFFFF) == AboutOkButton) CloseAboutDialog(dialog);
      break;
    case platform::MsgClose:
      CloseAboutDialog(dialog);
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace front
