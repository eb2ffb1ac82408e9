// The three built-in colour tables, and the choice of the one the frame
// buffer shows (frame_buffer.h).
#pragma once
#include <cstdint>

namespace nes_ppu {

struct Rgb {
  uint8_t Red, Green, Blue;
};
extern const Rgb ColourTables[3][64];

// Fills the first 64 entries of the frame buffer's colour table from table
// n (0-2); nothing for another n or without a frame buffer.
void SetPalette(int n);

}  // namespace nes_ppu
