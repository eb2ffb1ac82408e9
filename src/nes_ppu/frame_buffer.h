// The frame buffer the renderers draw into, through its line table, and
// the present of a drawn frame into the main window.
#pragma once
#include <cstdint>

#include "platform/framebuffer.h"

namespace nes_ppu {

// FrameBuffer (nullptr: none yet), its size and LineTable are in
// nes_ppu/state.h.

// Fills LineTable from the frame buffer's own line pointers.
void FillLineTable();
// Draws the frame buffer into the main window (line 238 of a drawn frame).
void PresentFrame();

}  // namespace nes_ppu
