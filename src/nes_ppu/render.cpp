// Background and sprite renderers and the band composition. Everything is
// drawn straight into the frame buffer through LineTable, a tile row (or a
// sprite row) at a time, with the registers as they are when the band is
// drawn.
#include "nes_ppu/render.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "nes/machine.h"
#include "nes_ppu/palette.h"
#include "nes_ppu/ppu.h"

namespace nes_ppu {

uint8_t BackgroundLayerOn = 1;
uint8_t SpriteLayerOn = 1;

namespace {

constexpr int LastLine = FrameHeight - 1;
constexpr uint8_t FillIndex = 0x3E;

// Spread[b][k] is bit 7-k of the pattern byte b: the pixel in column k of
// the tile, leftmost first.
using Spread8 = std::array<uint8_t, 8>;
constexpr std::array<Spread8, 256> MakeSpread() {
  std::array<Spread8, 256> table{};
  for (int b = 0; b < 256; ++b) {
    for (int k = 0; k < 8; ++k) table[b][k] = static_cast<uint8_t>((b >> (7 - k)) & 1);
  }
  return table;
}
constexpr std::array<Spread8, 256> Spread = MakeSpread();

// The eight colour numbers (0-3) of one tile line, leftmost first.
inline uint64_t ColourNumbers(uint8_t low, uint8_t high) {
  uint64_t l, h;
  std::memcpy(&l, Spread[low].data(), 8);
  std::memcpy(&h, Spread[high].data(), 8);
  return l | (h << 1);  // every byte is 0 or 1, so no bit crosses into the next byte
}

// The pattern bytes of the block (tile or tile pair) that starts at the
// aligned PPU address; such a block never straddles a 1 KB window.
inline const uint8_t* PatternBlock(int address) { return &nes::ChrWindows[address >> 10][address]; }

// Lines first..last, clipped to the frame, across all 320 columns.
void FillLines(int first, int last) {
  first = std::max(first, 0);
  last = std::min(last, LastLine);
  for (int line = first; line <= last; ++line) std::memset(LineTable[line], FillIndex, FrameWidth);
}

}  // namespace

void RenderBackground(int first, int end) {
  if (!LineTable[0]) return;
  const uint8_t control = PpuRegisters[0];
  if (!(PpuRegisters[1] & 0x08)) {
    FillLines(first, end);
    return;
  }
  first = std::max(first, 0);
  if (first > LastLine) return;

  const uint8_t* vram = nes::VideoMemory;
  const int patternBase = (control & 0x10) ? 0x1000 : 0;
  const int y = ScrollY + first;
  int fine = y & 7;
  int row = y >> 3;
  int table = 0x2000 + 0x400 * (control & 3);
  int line = first;
  int lines = 8 - fine;
  const int firstColumn = ScrollX >> 3;

  do {
    if (row >= 30) {
      row -= 30;
      table ^= 0x800;
    }
    const int visible = std::min(lines, LastLine + 1 - line);
    uint8_t* const* dstLines = &LineTable[line];
    const int attributeShift = 2 * (row & 2);
    int rowTable = table;
    int column = firstColumn;
    for (int x = 0; x < 33 * 8; x += 8) {
      const uint8_t tile = vram[rowTable + 32 * row + column];
      const uint8_t attribute = vram[rowTable + 0x3C0 + 8 * (row >> 2) + (column >> 2)];
      const int palette = 4 * ((attribute >> ((column & 2) + attributeShift)) & 3);
      const uint8_t colours[4] = {PaletteRam[palette], PaletteRam[palette + 1], PaletteRam[palette + 2],
                                  PaletteRam[palette + 3]};
      const uint8_t* pattern = PatternBlock(16 * tile + patternBase) + fine;
      for (int r = 0; r < visible; ++r) {
        uint8_t numbers[8];
        const uint64_t packed = ColourNumbers(pattern[r], pattern[r + 8]);
        std::memcpy(numbers, &packed, 8);
        uint8_t* dst = dstLines[r] + x;
        for (int k = 0; k < 8; ++k) dst[k] = colours[numbers[k]];
      }
      if (++column == 32) {
        column = 0;
        rowTable ^= 0x400;
      }
    }
    line += lines;
    fine = 0;
    lines = std::min(end - line, 8);
    ++row;
  } while (line < end && line <= LastLine);
}

void RenderSprites(int first, int end) {
  if (!LineTable[0]) return;
  const uint8_t control = PpuRegisters[0];
  const int height = (control & 0x20) ? 16 : 8;
  const int patternBase = (control & 0x08) ? 0x1000 : 0;
  first = std::max(first, 0);

  for (int n = 63; n >= 0; --n) {
    const uint8_t* entry = nes::SpriteMemory + 4 * n;
    const int y = entry[0];
    if (y > end || y + height - 1 < first) continue;
    const uint8_t tile = entry[1];
    const uint8_t attributes = entry[2];
    const int x = entry[3];

    const int address = height == 16 ? 0x1000 * (tile & 1) + 32 * (tile >> 1) : 16 * tile + patternBase;
    const uint8_t* pattern = PatternBlock(address);
    int offset = 0;
    int step = 1;
    if (attributes & 0x80) {
      step = -1;
      offset = height == 16 ? 23 : 7;
    }
    const int r0 = std::max(0, first - y);
    offset += r0 * step;
    if (r0 > 8) offset += 8 * step;
    // Rows end at the band's last line and at the frame's last line.
    const int rowsEnd = std::min({height, end - y + 1, LastLine + 1 - y});

    const int palette = 16 + 4 * (attributes & 3);
    const uint8_t colours[4] = {0, PaletteRam[palette + 1], PaletteRam[palette + 2], PaletteRam[palette + 3]};
    const bool mirrored = attributes & 0x40;
    for (int r = r0; r < rowsEnd; ++r) {
      if (r == 8) offset += 8 * step;
      const uint8_t low = pattern[offset];
      const uint8_t high = pattern[offset + 8];
      offset += step;
      if ((low | high) == 0) continue;
      uint8_t numbers[8];
      const uint64_t packed = ColourNumbers(low, high);
      std::memcpy(numbers, &packed, 8);
      uint8_t* dst = LineTable[y + r] + x;
      if (mirrored) {
        for (int k = 0; k < 8; ++k) {
          if (numbers[k]) dst[7 - k] = colours[numbers[k]];
        }
      } else {
        for (int k = 0; k < 8; ++k) {
          if (numbers[k]) dst[k] = colours[numbers[k]];
        }
      }
    }
  }
}

void RenderBand(int first, int last) {
  if (!LineTable[0]) return;
  const int end = last + 1;
  if (BackgroundLayerOn) {
    RenderBackground(first, end);
  } else {
    FillLines(first, end);
  }
  if (SpriteLayerOn && (PpuRegisters[1] & 0x10)) RenderSprites(first, end);
}

}  // namespace nes_ppu
