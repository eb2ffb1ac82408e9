#include "main/front.h"

#include "main/windows.h"
#include "platform/files.h"
#include "platform/window.h"

namespace front {

// A failed file operation ends the handler that ran it, and only that: the
// user is told which file failed and why, and the program goes on with the
// next message, inside whatever run loop was active.
intptr_t DispatchGuarded(const platform::Msg& msg) {
  try {
    return platform::DispatchMessage(msg);
  } catch (const platform::IoError& error) {
    StandStill();
    platform::MessageBox(MainWindow, error.File() + ": " + error.Reason(), "Error");
    GoOn();
    return 0;
  }
}

}  // namespace front
