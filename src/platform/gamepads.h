// Gamepads beside the keyboard: what the joypads read from them. A
// gamepad source (a toolkit's game-controller support) takes its events
// where the program takes its window messages, and reports the buttons
// held on the gamepad of each pad.
#pragma once
#include <cstdint>

namespace platform {

class GamepadSource {
 public:
  virtual ~GamepadSource() = default;
  // Takes the events waiting for the gamepads (buttons, sticks, gamepads
  // plugged in or out); never waits.
  virtual void ProcessEvents() = 0;
  // The buttons held on the gamepad that drives pad 0 or 1, as of the last
  // ProcessEvents, as bits of the joypads' own order (input::Button: A, B,
  // Select, Start, Up, Down, Left, Right); 0 when no gamepad drives it.
  virtual uint8_t Buttons(int pad) const = 0;
};

// nullptr (the start): no gamepads; the joypads read the keyboard alone.
void SetGamepads(GamepadSource* source);
GamepadSource* CurrentGamepads();

}  // namespace platform
