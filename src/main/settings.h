// The settings file "Farsk.ini": window positions and joypad bindings.
#pragma once
#include <string>

namespace front {

extern int MainLeft, MainTop, DebugLeft, DebugTop;
extern int MainWidth, MainHeight, DebugWidth, DebugHeight;
extern const char* const SettingsFileName;  // "Farsk.ini"

void LoadSettings();
void LoadKeyBindings();
void SaveKeyBindings();
void SaveSettings();

}  // namespace front
