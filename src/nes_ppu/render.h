// Background and sprite renderers and the band composition.
#pragma once
#include <cstdint>

namespace nes_ppu {

// The background renderer keeps the tile rows it has drawn and draws a
// row's tile again only when its name, its attribute byte, the background
// palettes, the pattern windows or this count have changed. The count goes
// up whenever pattern bytes may have changed in place: CHR-RAM written
// through $2007, video memory loaded from a state file or cleared, a new
// CHR-ROM image. Whatever writes pattern bytes in another way calls
// PatternsChanged before the next band is drawn.
extern uint64_t PatternVersion;
inline void PatternsChanged() { ++PatternVersion; }
// The frame's bands hold their sprites (DrawBand) while sprite memory
// stays as it was; this count goes up whenever it may have changed: a
// write through $2004, sprite DMA, a state file loaded. Whatever writes
// sprite memory in another way calls SpritesChanged before the next band
// is drawn.
extern uint64_t SpriteVersion;
inline void SpritesChanged() { ++SpriteVersion; }
// Forgets every kept row and decoded tile, as at start (power-on).
void ForgetDrawnTiles();

// The ends of a band, inclusive or not:
// - RenderBand(first, last) draws the band of lines first..last, both
//   included: their background, and sprites over it through line last + 1
//   (the next band draws over that line again); with the background switched
//   off, by the layer key or mask bit 3, lines first..last + 1 are filled
//   with $3E. It calls the two below with end = last + 1.
// - RenderBackground(first, end): tile rows are drawn while the current line
//   is below end, so lines first..end - 1, except that the first tile row is
//   always drawn whole and may reach up to seven lines past end - 1. With
//   the background hidden (mask bit 3 clear) lines first..end, end included,
//   are filled with $3E.
// - RenderSprites(first, end): sprite rows on lines first..end, end included.
// Nothing is ever drawn below line 239, the frame buffer's last line.
void RenderBackground(int first, int end);
void RenderSprites(int first, int end);
void RenderBand(int first, int last);

// The frame's bands as the scanline step draws them, one after the other
// from line 0 on: what RenderBand draws, except that the sprites of a run
// of bands that show them alike may be drawn when the run ends (a band
// that shows them otherwise, the frame's last band), with what they were
// then, and that the lines of a band's first tile row past its end are
// left to the next band. bandsFollow says whether another band of this
// frame follows; the band that ends on line 238 is the last, and so is
// one drawn by a scroll change on line 238 as the skipped frames end. The
// picture is complete once the last band is.
// ForgetHeldSprites drops sprites not drawn yet (a cartridge freed, power-on).
void DrawBand(int first, int last, bool bandsFollow);
void ForgetHeldSprites();

}  // namespace nes_ppu
