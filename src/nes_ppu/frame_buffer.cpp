#include "nes_ppu/frame_buffer.h"

#include "nes/hooks.h"
#include "nes_ppu/state.h"

namespace nes_ppu {

void PresentFrame() {
  if (FrameBuffer) FrameBuffer->Draw(nes::FrontEnd.OutputWindow(), 0, 0);
}

void FillLineTable() {
  // The renderers draw 320 columns on 240 lines; a frame buffer of any
  // other size leaves the table empty, and nothing is drawn.
  const bool usable = FrameBuffer && FrameBuffer->Width() == FrameWidth && FrameBuffer->Height() == FrameHeight;
  for (int i = 0; i < FrameHeight; ++i) LineTable[i] = usable ? FrameBuffer->Line(i) : nullptr;
}

}  // namespace nes_ppu
