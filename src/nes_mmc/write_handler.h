// The shape of a board's write handler, which the board table and the
// installed board's state both hold.
#pragma once
#include <cstdint>

namespace nes_mmc {

using WriteHandler = void (*)(uint16_t address, uint8_t value);

// The handler that ignores every write (mapper 0 and mapper 6).
void IgnoreWrite(uint16_t address, uint8_t value);

}  // namespace nes_mmc
