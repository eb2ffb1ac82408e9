/*
 * Gathers keys and gamepad buttons into the pads' state bytes and, on the strobe, rewinds the
 * serial positions from which ReadPad hands them out bit by bit.
 */
#include "input/joypad.h"

#include "input/state.h"
#include "nes/io_registers.h"
#include "nes/memory.h"
#include "platform/gamepads.h"
#include "platform/window.h"

namespace input {

InputState State;

namespace {

// Down while bit 15 of the key state is set, whatever the toggle bit says.
bool KeyDown(int key) { return (platform::GetKeyState(key) & 0x8000) != 0; }

uint8_t KeyButtons(int pad) {
  uint8_t state = 0;
  for (int bit = ButtonCount - 1; bit >= 0; --bit) {
    const int key = PadKeys[pad][bit];
    if (KeyDown(key) || (KeepTaps && platform::KeyWentDown(key))) state |= Bit(static_cast<Button>(bit));
  }
  return state;
}

}  // namespace

void SetButtons(int pad, uint8_t bits) { PadState[pad] = bits; }

void PollJoypads() {
  uint8_t one = KeyButtons(0);
  const platform::GamepadSource* gamepads = platform::CurrentGamepads();
  if (gamepads) one |= gamepads->Buttons(0);
  if (gamepads || PadTwoKeys) {
    const uint8_t two = gamepads ? gamepads->Buttons(1) : 0;
    SetButtons(1, PadTwoKeys ? static_cast<uint8_t>(two | KeyButtons(1)) : two);
  }
  // Comes after both KeyButtons calls, which ask about the same presses: forgetting sooner would
  // lose pad 2's taps.
  if (KeepTaps) platform::ForgetKeyPresses();
  SetButtons(0, one);
}

void WriteStrobe(uint8_t value) {
  // Compares with the register's old value: 1 then 0 restarts both pads at button A, 0 then 0
  // leaves their positions alone.
  if ((nes::IoRegisters[0x16] & 1) && !(value & 1)) {
    PadShift[0] = 0;
    PadShift[1] = 0;
  }
}

}  // namespace input
