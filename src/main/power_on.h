// The whole program back to power-on, as when its process has just started.
#pragma once

namespace front {

// The emulation back to power-on (nes::BackToPowerOn), and the front end
// without windows, settings, debug lines or frame-rate count, with the
// program's own folder for screenshots.
void BackToPowerOn();

}  // namespace front
