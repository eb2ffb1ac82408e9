#include "input/joypad.h"

#include "nes/memory.h"
#include "platform/gamepads.h"
#include "platform/window.h"

namespace input {

uint8_t PadState[2];
uint8_t PadShift[2];

const int DefaultPadKeys[2][8] = {
    {38, 40, 37, 39, 78, 77, 13, 32},  // arrows, N, M, Enter, Space
    {69, 88, 83, 68, 71, 72, 84, 89},  // E, X, S, D, G, H, T, Y
};
int PadKeys[2][8] = {
    {38, 40, 37, 39, 78, 77, 13, 32},
    {69, 88, 83, 68, 71, 72, 84, 89},
};

bool PadTwoKeys = false;
bool KeepTaps = false;

namespace {
// The console's bit order: A, B, Select, Start, Up, Down, Left, Right.
constexpr PadButton BitButton[8] = {PadA, PadB, PadSelect, PadStart, PadUp, PadDown, PadLeft, PadRight};

bool KeyDown(int key) {
  uint16_t state = platform::GetKeyState(key);
  return state == 0xFF80 || state == 0xFF81;
}

uint8_t KeyButtons(int pad) {
  uint8_t state = 0;
  for (int bit = 7; bit >= 0; --bit) {
    const int key = PadKeys[pad][BitButton[bit]];
    if (KeyDown(key) || (KeepTaps && platform::KeyWentDown(key))) state |= static_cast<uint8_t>(1 << bit);
  }
  return state;
}
}  // namespace

// Pad 1 from its keys and from the first gamepad: a button counts as
// pressed when its key or its gamepad button is down. Pad 2 comes from the
// second gamepad, and from its keys in play mode; without either it stays
// as it is.
void PollJoypads() {
  uint8_t state = KeyButtons(0);
  const platform::GamepadSource* gamepads = platform::CurrentGamepads();
  if (gamepads) {
    state |= gamepads->Buttons(0);
    PadState[1] = gamepads->Buttons(1);
  }
  if (PadTwoKeys) PadState[1] = static_cast<uint8_t>((gamepads ? PadState[1] : 0) | KeyButtons(1));
  if (KeepTaps) platform::ForgetKeyPresses();
  PadState[0] = state;
}

uint8_t ReadPad(int pad) {
  uint8_t bit = (PadState[pad] >> PadShift[pad]) & 1;
  PadShift[pad] = (PadShift[pad] + 1) & 7;
  return bit;
}

void WriteStrobe(uint8_t value) {
  if ((nes::IoRegisters[0x16] & 1) && !(value & 1)) {
    PadShift[0] = 0;
    PadShift[1] = 0;
  }
}

}  // namespace input
