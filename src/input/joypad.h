// The two joypads: the state bytes that $4016 and $4017 read, set once per
// frame from the keyboard and the gamepads, and through SetButtons by
// whoever plays without them (the runner's presses, tests).
#pragma once
#include <array>
#include <cstdint>

namespace input {

// The buttons in the console's order, the order in which $4016 and $4017
// report them: bit n of a pad's state is button n. Every table of buttons
// in the program (the pads' keys, the runner's presses, the gamepads'
// buttons) is in this order; only the settings file lists the keys in an
// order of its own (main/settings.cpp).
enum Button : uint8_t { ButtonA, ButtonB, ButtonSelect, ButtonStart, ButtonUp, ButtonDown, ButtonLeft, ButtonRight };
constexpr int ButtonCount = 8;
// A button's bit in a pad's state.
constexpr uint8_t Bit(Button button) { return static_cast<uint8_t>(1u << button); }

// The virtual-key codes of the two pads' buttons, by Button.
using PadKeyTable = std::array<std::array<int, ButtonCount>, 2>;
// The keys before the settings file is read.
inline constexpr PadKeyTable DefaultPadKeys = {{
    // A, B, Select, Start, Up, Down, Left, Right
    {{78, 77, 32, 13, 38, 40, 37, 39}},  // N, M, Space, Enter and the arrows
    {{71, 72, 89, 84, 69, 88, 83, 68}},  // G, H, Y, T, E, X, S, D
}};

// The joypads' lasting state (PadState, PadShift, PadKeys, PadTwoKeys,
// KeepTaps) is in input/state.h.

// The one way buttons reach a pad: from now on the pad reports `bits`
// (Bit(Button)s, console order) until the next SetButtons. The poll sets
// both pads through it.
void SetButtons(int pad, uint8_t bits);

// Line 240's poll, once per frame: pad 1 from its keys and the first
// gamepad; pad 2 from the second gamepad, and from its keys in play mode
// (without either, pad 2 is left as it is). A key counts while it is down
// in platform::GetKeyState.
//
// The poll runs just before the frame's message pump, on the same line, and
// no instruction runs between the two. So the key state it reads is the one
// the previous frame's pump left; and buttons set with SetButtons from a
// frame's pump (as the runner does) are what the program reads from that
// frame's vertical blank on, exactly as keys pressed in the previous pump
// would be. Buttons set anywhere else last until the next poll.
void PollJoypads();
// $4016 / $4017 read (ReadPad): inline, in input/joypad_inline.h.
void WriteStrobe(uint8_t value);   // $4016 write, before the value is stored

}  // namespace input
