// The emulation back to power-on, as when its process has just started.
#pragma once

namespace nes {

// Puts every module of the emulation back to the state it has at the start
// of the process: the MIDI output closed and no sink installed; no window,
// window class, queued message or key down, the headless backend, no
// gamepads, the system clocks; no cartridge, the memory areas and windows
// at zero; the CPU at its power-on values; the picture registers, the
// sequencer, the frame counter and the layers as at start, no frame buffer;
// no board installed and every board register at zero; the sound
// registers, length counters and voices at zero; the joypads released with
// their default keys; the front-end hooks at their defaults.
//
// Nothing is written (no battery file) and no window procedure runs. The
// backend and the MIDI sink in place must still exist: they hear of the
// windows that go and of the output that closes.
void BackToPowerOn();

}  // namespace nes
