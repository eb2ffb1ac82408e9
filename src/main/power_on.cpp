/*
 * Sets the emulation and then the front end's globals back to their starting values, in memory
 * only: the window pointers are cleared without closing a window here, and the settings file is
 * not written.
 */
#include "main/power_on.h"

#include <algorithm>

#include "main/battery_watch.h"
#include "main/debugwindow.h"
#include "main/front.h"
#include "main/recent.h"
#include "main/screenshot.h"
#include "main/settings.h"
#include "main/title_note.h"
#include "main/windows.h"
#include "nes/power_on.h"

namespace front {

void BackToPowerOn() {
  nes::BackToPowerOn();
  MainWindow = nullptr;
  DebugWindow = nullptr;
  std::fill(std::begin(DebugLines), std::end(DebugLines), nullptr);
  FrameCount = 0;
  LastFpsTime = 0;
  FpsValue = 0;
  MainLeft = MainTop = DebugLeft = DebugTop = 0;
  MainWidth = MainHeight = DebugWidth = DebugHeight = 0;
  SetProgramFolder("");
  PlayMode = false;
  FirstScale = 0;
  SpeedShown = false;
  Paused = false;
  PlayPlacement = platform::Placement{};
  PlayMaximized = false;
  PlayFullscreen = false;
  RecentFiles.clear();
  ClearTitleNote();
  Ending = false;
  // While this is false SaveOnExit returns at once, so the zeroed positions are not saved.
  SaveOnExitArmed = false;
  ForgetBattery();
}

}  // namespace front
