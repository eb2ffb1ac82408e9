// The settings file "Farsk.ini": window positions and joypad bindings, and
// play mode's window in a section of its own.
#pragma once
#include <string>

#include "platform/window.h"

namespace front {

extern int MainLeft, MainTop, DebugLeft, DebugTop;
extern int MainWidth, MainHeight, DebugWidth, DebugHeight;
extern const char* const SettingsFileName;  // "Farsk.ini"

// Play mode's main window as section "Play" remembers it: its place and the
// size of its picture area when neither maximised nor fullscreen (Width 0:
// none remembered; Placed false: no place), and whether it was maximised or
// fullscreen. Play mode reads them at start and writes them at exit, in
// place of the plain window's "Left" and "Top"; the plain program never
// touches them.
extern platform::Placement PlayPlacement;
extern bool PlayMaximized, PlayFullscreen;

void LoadSettings();
void LoadKeyBindings();
void SaveKeyBindings();
void SaveSettings();

}  // namespace front
