// Background and sprite renderers and the band composition.
#pragma once
#include <cstdint>

namespace nes_ppu {

extern uint8_t BackgroundLayerOn;
extern uint8_t SpriteLayerOn;

void RenderBackground(int first, int end);
void RenderSprites(int first, int end);
void RenderBand(int first, int last);

}  // namespace nes_ppu
