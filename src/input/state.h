// The joypads' lasting state: what each pad reports, its serial position,
// the keys of both pads and play mode's keyboard switches.
#pragma once
#include <cstdint>

#include "input/joypad.h"

namespace input {

// The joypads' lasting state; power-on values are the members'
// initializers: both pads released, the default keys.
struct InputState {
  uint8_t PadState[2]{};
  uint8_t PadShift[2]{};
  PadKeyTable PadKeys = DefaultPadKeys;
  // Play mode's keyboard: pad 2 is read from its keys too, and a key that
  // went down since the last poll counts as pressed at the next one, also
  // when it was let go again before it (a tap between two polls).
  bool PadTwoKeys = false;
  bool KeepTaps = false;

  bool operator==(const InputState&) const = default;
};
extern InputState State;

inline constexpr auto& PadState = State.PadState;
inline constexpr auto& PadShift = State.PadShift;
inline constexpr auto& PadKeys = State.PadKeys;
inline constexpr auto& PadTwoKeys = State.PadTwoKeys;
inline constexpr auto& KeepTaps = State.KeepTaps;

}  // namespace input
