// Colour tables, the frame buffer and its line table.
#pragma once
#include <cstdint>

#include "platform/framebuffer.h"

namespace nes_ppu {

constexpr int FrameWidth = 320;
constexpr int FrameHeight = 240;

extern platform::FastDib* FrameBuffer;
extern uint8_t* LineTable[240];

struct Rgb {
  uint8_t Red, Green, Blue;
};
extern const Rgb ColourTables[3][64];

void SetPalette(int n);
void PresentFrame();
// Fills LineTable from the frame buffer's own line pointers.
void FillLineTable();

}  // namespace nes_ppu
