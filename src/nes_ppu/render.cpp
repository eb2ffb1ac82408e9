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

// Masks[b] holds, in memory order, one byte per column of a tile line:
// $FF where bit 7-k of the pattern byte b is set, 0 where it is clear.
// Mirrored[b] is the same for the line drawn right to left. All pixel work
// is done eight columns at a time on these bytes, so byte order does not
// matter.
using Bytes8 = std::array<uint8_t, 8>;
constexpr std::array<Bytes8, 256> MakeMasks(bool mirrored) {
  std::array<Bytes8, 256> table{};
  for (int b = 0; b < 256; ++b) {
    for (int k = 0; k < 8; ++k) {
      const int bit = mirrored ? k : 7 - k;
      table[b][k] = ((b >> bit) & 1) ? 0xFF : 0x00;
    }
  }
  return table;
}
constexpr std::array<Bytes8, 256> Masks = MakeMasks(false);
constexpr std::array<Bytes8, 256> MirroredMasks = MakeMasks(true);

inline uint64_t Load8(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
inline void Store8(uint8_t* p, uint64_t v) { std::memcpy(p, &v, 8); }
inline uint64_t Broadcast(uint8_t c) { return 0x0101010101010101ull * c; }

// The four colours of a palette, spread over eight columns, in the form
// that Pick uses.
struct Colours8 {
  uint64_t C0, C0C1, C2, C2C3;  // colour 0, colour 0 xor 1, colour 2, colour 2 xor 3
  explicit Colours8(const uint8_t* c)
      : C0(Broadcast(c[0])), C0C1(Broadcast(c[0] ^ c[1])), C2(Broadcast(c[2])), C2C3(Broadcast(c[2] ^ c[3])) {}
  // Eight pixels: colour 2 x high + low in every column.
  uint64_t Pick(uint64_t low, uint64_t high) const {
    const uint64_t highClear = C0 ^ (low & C0C1);
    const uint64_t highSet = C2 ^ (low & C2C3);
    return highClear ^ (high & (highClear ^ highSet));
  }
};

// The pattern bytes of the block (tile or tile pair) that starts at the
// aligned PPU address; such a block never straddles a 1 KB window.
inline const uint8_t* PatternBlock(int address) { return &nes::ChrWindows[address >> 10][address]; }

// Lines first..last, clipped to the frame, across all 320 columns.
void FillLines(int first, int last) {
  first = std::max(first, 0);
  last = std::min(last, LastLine);
  for (int line = first; line <= last; ++line) std::memset(LineTable[line], FillIndex, FrameWidth);
}

// Background tiles as drawn: for each background palette and tile number,
// the eight lines of eight pixels the tile last gave, with the pattern
// bytes and palette entries they came from. A tile is decoded again only
// when those bytes differ (another pattern table or bank, new CHR-RAM
// contents, changed palette entries), so the picture is always what the
// current bytes give.
struct alignas(32) TileSource {
  uint64_t Low, High;  // pattern bytes 0-7 and 8-15
  uint32_t Colours;    // the palette's four entries
};
TileSource TileSources[4 * 256];  // by 256 x palette + tile number
uint64_t TileLines[4 * 256][8];

inline uint32_t Load4(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

inline const uint64_t* DecodedTile(unsigned palette, unsigned tile, const uint8_t* pattern, uint32_t colours) {
  TileSource& source = TileSources[256 * palette + tile];
  uint64_t* lines = TileLines[256 * palette + tile];
  const uint64_t low = Load8(pattern);
  const uint64_t high = Load8(pattern + 8);
  if (source.Low != low || source.High != high || source.Colours != colours) {
    source.Low = low;
    source.High = high;
    source.Colours = colours;
    const Colours8 c(PaletteRam + 4 * palette);
    for (int r = 0; r < 8; ++r) lines[r] = c.Pick(Load8(Masks[pattern[r]].data()), Load8(Masks[pattern[r + 8]].data()));
  }
  return lines;
}

}  // namespace

void RenderBackground(int first, int end) {
  if (!LineTable[0]) return;
  const uint8_t control = PpuRegisters[PpuControl];
  if (!(PpuRegisters[PpuMask] & MaskShowBackground)) {
    FillLines(first, end);
    return;
  }
  first = std::max(first, 0);
  if (first > LastLine) return;

  // What every tile of the band shares: the four palettes and the pattern
  // table's four 1 KB windows.
  uint32_t colours[4];
  for (unsigned p = 0; p < 4; ++p) colours[p] = Load4(PaletteRam + 4 * p);
  const unsigned patternBase = (control & ControlBackgroundPatterns) ? 0x1000 : 0;
  const uint8_t* patterns[4];
  for (unsigned w = 0; w < 4; ++w) patterns[w] = nes::ChrWindows[(patternBase >> 10) + w] + patternBase;

  const uint8_t* vram = nes::VideoMemory;
  const int y = ScrollY + first;
  int fine = y & 7;
  unsigned row = static_cast<unsigned>(y >> 3);
  unsigned table = 0x2000 + 0x400 * (control & ControlNametable);
  int line = first;
  int lines = 8 - fine;
  const unsigned firstColumn = ScrollX >> 3;

  do {
    if (row >= 30) {
      row -= 30;
      table ^= 0x800;
    }
    // The row's 33 tiles, decoded, from the line the row starts drawing:
    // from the first column to the table's right edge, then on in the
    // table to the right.
    const uint64_t* tiles[33];
    const unsigned attributeShift = 2 * (row & 2);
    unsigned t = 0;
    for (unsigned rowTable = table, column = firstColumn; t < 33; rowTable ^= 0x400, column = 0) {
      const uint8_t* names = vram + rowTable + 32 * row;
      const uint8_t* attributes = vram + rowTable + 0x3C0 + 8 * (row >> 2);
      for (; column < 32 && t < 33; ++column, ++t) {
        const unsigned tile = names[column];
        const unsigned palette = (attributes[column >> 2] >> ((column & 2) + attributeShift)) & 3;
        tiles[t] = DecodedTile(palette, tile, patterns[tile >> 6] + 16 * tile, colours[palette]) + fine;
      }
    }
    const int visible = std::min(lines, LastLine + 1 - line);
    for (int r = 0; r < visible; ++r) {
      uint8_t* dst = LineTable[line + r];
      for (unsigned x = 0; x < 33; x += 3) {
        Store8(dst + 8 * x, tiles[x][r]);
        Store8(dst + 8 * x + 8, tiles[x + 1][r]);
        Store8(dst + 8 * x + 16, tiles[x + 2][r]);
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
  const uint8_t control = PpuRegisters[PpuControl];
  const int height = (control & ControlTallSprites) ? 16 : 8;
  const int patternBase = (control & ControlSpritePatterns) ? 0x1000 : 0;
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
    const Colours8 colours(PaletteRam + palette);  // colour 0 is masked out below
    const auto& masks = (attributes & 0x40) ? MirroredMasks : Masks;
    for (int r = r0; r < rowsEnd; ++r) {
      if (r == 8) offset += 8 * step;
      const uint8_t low = pattern[offset];
      const uint8_t high = pattern[offset + 8];
      offset += step;
      if ((low | high) == 0) continue;
      const uint64_t lowMask = Load8(masks[low].data());
      const uint64_t highMask = Load8(masks[high].data());
      const uint64_t opaque = lowMask | highMask;
      uint8_t* dst = LineTable[y + r] + x;
      Store8(dst, (Load8(dst) & ~opaque) | (colours.Pick(lowMask, highMask) & opaque));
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
  if (SpriteLayerOn && (PpuRegisters[PpuMask] & MaskShowSprites)) RenderSprites(first, end);
}

}  // namespace nes_ppu
