// The runner's start-up without a window system: the headless backend,
// windows, frame buffer and machine, as the desktop program's start-up
// sets them up. Tests and fuzz targets that run the emulation in-process
// start from it.
#pragma once

namespace farsk_tools {

// Safe to call more than once: after the first call it installs the
// runner's backend and frame buffer again, and after front::BackToPowerOn
// it starts afresh.
void StartHeadless();

}  // namespace farsk_tools
