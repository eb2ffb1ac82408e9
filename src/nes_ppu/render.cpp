// Placeholder until the renderers land: bands are not drawn.
#include "nes_ppu/render.h"

namespace nes_ppu {

uint8_t BackgroundLayerOn = 1;
uint8_t SpriteLayerOn = 1;

void RenderBackground(int, int) {}
void RenderSprites(int, int) {}
void RenderBand(int, int) {}

}  // namespace nes_ppu
