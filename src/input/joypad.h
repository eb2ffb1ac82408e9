// The two joypads, read from the keyboard (and from gamepads, when the
// program reads them) once per frame.
#pragma once
#include <cstdint>

namespace input {

extern uint8_t PadState[2];
extern uint8_t PadShift[2];

// Virtual-key codes of the two pads, buttons in the order up, down, left,
// right, A, B, start, select.
enum PadButton { PadUp, PadDown, PadLeft, PadRight, PadA, PadB, PadStart, PadSelect };
extern int PadKeys[2][8];
extern const int DefaultPadKeys[2][8];

// Play mode's keyboard: pad 2 is read from its keys too, and a key that went
// down since the last poll counts as pressed at the next one, also when it
// was let go again before it (a tap between two polls).
extern bool PadTwoKeys;
extern bool KeepTaps;

void PollJoypads();
uint8_t ReadPad(int pad);          // $4016 / $4017 read
void WriteStrobe(uint8_t value);   // $4016 write, before the value is stored

}  // namespace input
