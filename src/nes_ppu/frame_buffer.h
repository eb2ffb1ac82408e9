// The frame buffer the renderers draw into, through its line table, and
// the present of a drawn frame into the main window.
#pragma once
#include <cstdint>

#include "platform/framebuffer.h"

namespace nes_ppu {

constexpr int FrameWidth = 320;
constexpr int FrameHeight = 240;

// 320 x 240 pixels of one byte, each an index into its colour table
// (palette.h fills the table); nullptr: none yet.
extern platform::FastDib* FrameBuffer;
// The frame buffer's lines, top down, as the renderers write them.
extern uint8_t* LineTable[FrameHeight];

// Fills LineTable from the frame buffer's own line pointers.
void FillLineTable();
// Draws the frame buffer into the main window (line 238 of a drawn frame).
void PresentFrame();

}  // namespace nes_ppu
