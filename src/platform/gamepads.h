// Gamepads beside the keyboard: what the joypads read from them. A
// gamepad source (a toolkit's game-controller support) takes its events
// where the program takes its window messages, and reports the buttons
// held on the gamepad of each pad.
#pragma once
#include <cstdint>

namespace platform {

// Bits of the buttons in the console's order.
constexpr uint8_t PadBitA = 0x01, PadBitB = 0x02, PadBitSelect = 0x04, PadBitStart = 0x08, PadBitUp = 0x10,
                  PadBitDown = 0x20, PadBitLeft = 0x40, PadBitRight = 0x80;

class GamepadSource {
 public:
  virtual ~GamepadSource() = default;
  // Takes the events waiting for the gamepads (buttons, sticks, gamepads
  // plugged in or out); never waits.
  virtual void ProcessEvents() = 0;
  // The buttons held on the gamepad that drives pad 0 or 1, as of the last
  // ProcessEvents; 0 when no gamepad drives it.
  virtual uint8_t Buttons(int pad) const = 0;
};

// nullptr (the start): no gamepads; the joypads read the keyboard alone.
void SetGamepads(GamepadSource* source);
GamepadSource* CurrentGamepads();

}  // namespace platform
