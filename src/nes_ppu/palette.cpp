// Placeholder until the colour tables land.
#include "nes_ppu/palette.h"

#include "main/windows.h"

namespace nes_ppu {

platform::FastDib* FrameBuffer = nullptr;
uint8_t* LineTable[240];
const Rgb ColourTables[3][64] = {};

void SetPalette(int) {}
void PresentFrame() {
  if (FrameBuffer) FrameBuffer->Draw(front::MainWindow, 0, 0);
}
void FillLineTable() {
  // Entries are copied line pointers, so this must run again whenever FrameBuffer changes; without
  // one they become null, which stops the renderers drawing.
  for (int i = 0; i < 240; ++i) LineTable[i] = FrameBuffer ? FrameBuffer->Line(i) : nullptr;
}

}  // namespace nes_ppu
