// Background and sprite renderers and the band composition. Everything is
// drawn straight into the frame buffer through LineTable, a tile row (or a
// sprite row) at a time, with the registers as they are when the band is
// drawn.
#include "nes_ppu/render.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "nes/areas.h"
#include "nes/bank_windows.h"
#include "nes/rom.h"
#include "nes_ppu/frame_buffer.h"
#include "nes_ppu/ppu.h"
#include "nes_ppu/sequencer.h"
#include "nes_ppu/state.h"

namespace nes_ppu {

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

constexpr unsigned BackgroundWidth = 264;  // 33 tiles

// Copies `bytes` bytes, a multiple of 8, sixteen at a time.
inline void Copy16(uint8_t* dst, const uint8_t* src) {
#if defined(__SSE2__)
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_loadu_si128(reinterpret_cast<const __m128i*>(src)));
#else
  uint8_t block[16];
  std::memcpy(block, src, 16);
  std::memcpy(dst, block, 16);
#endif
}
inline void CopyColumns(uint8_t* dst, const uint8_t* src, unsigned bytes) {
  unsigned i = 0;
  for (; i + 16 <= bytes; i += 16) Copy16(dst + i, src + i);
  if (i < bytes) Store8(dst + i, Load8(src + i));
}
// A whole line of the background, all of it in one piece of a row's
// picture: unrolled.
inline void CopyBackgroundLine(uint8_t* dst, const uint8_t* src) {
  static_assert(BackgroundWidth == 16 * 16 + 8);
  for (unsigned i = 0; i < 256; i += 16) Copy16(dst + i, src + i);
  Store8(dst + 256, Load8(src + 256));
}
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

// Tile rows as drawn. A nametable pair (the table and the one to its
// right, $2000/$2400 or $2800/$2C00) has 30 tile rows of 64 tiles; the
// picture of a row, all eight pattern lines of its 512 columns, is kept
// with what it was drawn from: the names and attribute bytes of its tiles,
// and the band's pattern windows, background palettes and PatternVersion
// (a Look, below). A band copies the lines it shows out of the row's
// picture; a tile is drawn into it again only when its name or attribute
// byte has changed, and the whole row when the Look has.
struct Look {
  const uint8_t* Patterns[4];  // where the pattern table's four 1 KB windows read
  uint64_t Palettes[2];       // PaletteRam 0-15
  uint64_t Version;           // PatternVersion
  bool operator==(const Look&) const = default;
};

struct RowPicture {
  uint8_t Lines[8][512];
  uint8_t Names[64];       // tile numbers, left table then right table
  uint8_t Attributes[16];  // attribute bytes of the row, left then right
  uint64_t Drawn = 0;      // tiles whose pixels in Lines are those of Names, Attributes and the look
  uint64_t LookId = 0;
};
RowPicture Rows[2][30];  // by pair and tile row

// Whether the frame's last band's inputs (LastBand, below) are known.
bool LastBandKnown = false;

// The looks of recent bands, each with a number of its own: a row's
// picture holds for bands of the look it was drawn with. A program that
// switches pattern tables or banks between bands therefore keeps the rows
// of each.
constexpr int RecentLooks = 8;
Look Looks[RecentLooks];
uint64_t LookIds[RecentLooks];  // 0: no look
uint64_t LastLookId = 0;

uint64_t LookOf(const Look& look) {
  if (LookIds[0] != 0 && Looks[0] == look) return LookIds[0];  // the last band's, most often
  for (int i = 1; i < RecentLooks; ++i) {
    if (LookIds[i] != 0 && Looks[i] == look) {
      // Kept at the front, where the next band looks first.
      const uint64_t id = LookIds[i];
      for (int j = i; j > 0; --j) {
        Looks[j] = Looks[j - 1];
        LookIds[j] = LookIds[j - 1];
      }
      Looks[0] = look;
      LookIds[0] = id;
      return id;
    }
  }
  for (int j = RecentLooks - 1; j > 0; --j) {
    Looks[j] = Looks[j - 1];
    LookIds[j] = LookIds[j - 1];
  }
  Looks[0] = look;
  LookIds[0] = ++LastLookId;
  return LookIds[0];
}

// Whether the `bytes` bytes (a multiple of 16) at a and b are the same.
inline bool SameBytes(const void* a, const void* b, unsigned bytes) {
  const auto* x = static_cast<const uint8_t*>(a);
  const auto* y = static_cast<const uint8_t*>(b);
#if defined(__SSE2__)
  __m128i differ = _mm_setzero_si128();
  for (unsigned i = 0; i < bytes; i += 16) {
    differ = _mm_or_si128(differ, _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i)),
                                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + i))));
  }
  return _mm_movemask_epi8(_mm_cmpeq_epi8(differ, _mm_setzero_si128())) == 0xFFFF;
#else
  return std::memcmp(x, y, bytes) == 0;
#endif
}

// Bit n set where bytes n of the two 16-byte blocks are equal.
inline unsigned EqualBytes16(const uint8_t* a, const uint8_t* b) {
#if defined(__SSE2__)
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
  const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)));
#else
  unsigned mask = 0;
  for (int i = 0; i < 16; ++i) mask |= static_cast<unsigned>(a[i] == b[i]) << i;
  return mask;
#endif
}

// Bit n set where bytes n of the two 8-byte blocks are equal.
inline unsigned EqualBytes8(const uint8_t* a, const uint8_t* b) {
#if defined(__SSE2__)
  const __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a));
  const __m128i y = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) & 0xFF;
#else
  unsigned mask = 0;
  for (int i = 0; i < 8; ++i) mask |= static_cast<unsigned>(a[i] == b[i]) << i;
  return mask;
#endif
}

// Bit k of an attribute mask to the four tile columns 4k-4k+3 it covers.
constexpr std::array<uint32_t, 256> MakeSpread() {
  std::array<uint32_t, 256> table{};
  for (int m = 0; m < 256; ++m) {
    for (int k = 0; k < 8; ++k) {
      if ((m >> k) & 1) table[m] |= 0xFu << (4 * k);
    }
  }
  return table;
}
constexpr std::array<uint32_t, 256> Spread = MakeSpread();

// Draws the tiles `missing` of the row's picture from its names and
// attribute bytes.
void DrawTiles(RowPicture& picture, unsigned row, uint64_t missing, const uint8_t* const patterns[4]) {
  // Copies that the stores into the picture's lines cannot overwrite.
  uint8_t rowNames[64];
  uint8_t rowAttributes[16];
  std::memcpy(rowNames, picture.Names, sizeof rowNames);
  std::memcpy(rowAttributes, picture.Attributes, sizeof rowAttributes);
  uint32_t colours[4];  // the background palettes, as the look has them
  for (unsigned p = 0; p < 4; ++p) colours[p] = Load4(PaletteRam + 4 * p);
  const unsigned attributeShift = 2 * (row & 2);
  for (; missing != 0; missing &= missing - 1) {
    const unsigned n = static_cast<unsigned>(std::countr_zero(missing));
    const unsigned column = n & 31;
    const unsigned tile = rowNames[n];
    const unsigned palette = (rowAttributes[(n >> 5) * 8 + (column >> 2)] >> ((column & 2) + attributeShift)) & 3;
    const uint64_t* lines = DecodedTile(palette, tile, patterns[tile >> 6] + 16 * tile, colours[palette]);
    for (int r = 0; r < 8; ++r) Store8(&picture.Lines[r][8 * n], lines[r]);
  }
}

// Brings the tiles `needed` (bit n: tile n of the pair's row, 32-63 in the
// right table) of the row's picture up to date.
inline void RefreshRow(RowPicture& picture, const uint8_t* left, unsigned row, uint64_t lookId, uint64_t needed,
                       const uint8_t* const patterns[4]) {
  if (picture.LookId != lookId) {
    picture.LookId = lookId;
    picture.Drawn = 0;
  }
  // The row's names and attribute bytes are compared where they lie, and
  // copied only when some differ.
  const uint8_t* names = left + 32 * row;
  const uint8_t* right = names + 0x400;
  const uint8_t* attributes = left + 0x3C0 + 8 * (row >> 2);
  const uint64_t sameNames = EqualBytes16(names, picture.Names) | EqualBytes16(names + 16, picture.Names + 16) << 16 |
                             uint64_t{EqualBytes16(right, picture.Names + 32)} << 32 |
                             uint64_t{EqualBytes16(right + 16, picture.Names + 48)} << 48;
  const unsigned sameAttributes =
      EqualBytes8(attributes, picture.Attributes) | EqualBytes8(attributes + 0x400, picture.Attributes + 8) << 8;
  if (sameAttributes != 0xFFFF || ~sameNames != 0) {
    picture.Drawn &= sameNames & (Spread[sameAttributes & 0xFF] | uint64_t{Spread[sameAttributes >> 8]} << 32);
    std::memcpy(picture.Names, names, 32);
    std::memcpy(picture.Names + 32, right, 32);
    std::memcpy(picture.Attributes, attributes, 8);
    std::memcpy(picture.Attributes + 8, attributes + 0x400, 8);
  }

  const uint64_t missing = needed & ~picture.Drawn;
  if (missing == 0) return;
  DrawTiles(picture, row, missing, patterns);
  picture.Drawn |= needed;
}

// Bit n set for each sprite n whose Y lies in [low, high] (both 0-255).
inline uint64_t SpritesWithY(const uint8_t* entries, unsigned low, unsigned high) {
#if defined(__SSE2__)
  const __m128i ys = _mm_set1_epi32(0xFF);
  const __m128i lo = _mm_set1_epi8(static_cast<char>(low));
  const __m128i hi = _mm_set1_epi8(static_cast<char>(high));
  uint64_t mask = 0;
  for (int group = 0; group < 4; ++group) {
    // The Y bytes of sprites 16 x group to 16 x group + 15, in order.
    const __m128i* p = reinterpret_cast<const __m128i*>(entries + 64 * group);
    const __m128i a = _mm_and_si128(_mm_loadu_si128(p), ys);
    const __m128i b = _mm_and_si128(_mm_loadu_si128(p + 1), ys);
    const __m128i c = _mm_and_si128(_mm_loadu_si128(p + 2), ys);
    const __m128i d = _mm_and_si128(_mm_loadu_si128(p + 3), ys);
    const __m128i y = _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
    const __m128i inside = _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(y, lo), y), _mm_cmpeq_epi8(_mm_min_epu8(y, hi), y));
    mask |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(inside))} << (16 * group);
  }
  return mask;
#else
  uint64_t mask = 0;
  for (int n = 0; n < 64; ++n) {
    const unsigned y = entries[4 * n];
    mask |= uint64_t{y >= low && y <= high} << n;
  }
  return mask;
#endif
}

}  // namespace

uint64_t PatternVersion = 0;
uint64_t SpriteVersion = 0;

void ForgetDrawnTiles() {
  ForgetHeldSprites();
  LastBandKnown = false;
  for (auto& pair : Rows) {
    for (RowPicture& picture : pair) {
      picture.Drawn = 0;
      picture.LookId = 0;
    }
  }
  for (uint64_t& id : LookIds) id = 0;
  LastLookId = 0;
  for (TileSource& source : TileSources) source = TileSource{};
  for (auto& lines : TileLines) std::fill(std::begin(lines), std::end(lines), 0);
  PatternVersion = 0;
}

namespace {

// A band's pattern windows, background palettes and PatternVersion, by
// the number LookOf gives them, with where the four windows read.
struct BandLook {
  uint64_t Id;
  const uint8_t* Patterns[4];
};

inline BandLook CurrentLook() {
  const unsigned patternBase = (PpuRegisters[PpuControl] & ControlBackgroundPatterns) ? 0x1000 : 0;
  Look look;
  for (unsigned w = 0; w < 4; ++w) look.Patterns[w] = nes::ChrWindows[(patternBase >> 10) + w] + patternBase;
  std::memcpy(look.Palettes, PaletteRam, 16);
  look.Version = PatternVersion;
  BandLook band{LookOf(look), {}};
  std::memcpy(band.Patterns, look.Patterns, sizeof band.Patterns);
  return band;
}

// One line of a row's picture, from column `from` of the pair's 512 on,
// round to its left edge, into line `line` of the frame.
inline void CopyRowLine(int line, const uint8_t* src, unsigned from) {
  uint8_t* dst = LineTable[line];
  if (from <= 512 - BackgroundWidth) {
    CopyBackgroundLine(dst, src + from);
  } else {
    const unsigned before = 512 - from;  // columns up to the pair's right edge, then on from its left edge
    CopyColumns(dst, src + from, before);
    CopyColumns(dst + before, src, BackgroundWidth - before);
  }
}

// The background of lines first..end - 1, as RenderBackground draws it;
// with `drawnAgain`, lines from end up to line 238 are drawn again by
// later bands of the frame, so the first tile row's lines past the band
// are left to them (all but line 239, which no band draws but this one).
void DrawBackground(int first, int end, bool drawnAgain, const BandLook& look) {
  const uint8_t control = PpuRegisters[PpuControl];
  first = std::max(first, 0);
  if (first > LastLine) return;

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
    // The row's 33 tiles: from the first column to the table's right
    // edge, then on in the table to the right; in the pair's row, from
    // tile `start` on, round to its tile 0 after tile 63.
    const unsigned pair = (table >> 11) & 1;
    const unsigned start = 32 * ((table >> 10) & 1) + firstColumn;
    const uint64_t needed = std::rotl((uint64_t{1} << 33) - 1, static_cast<int>(start));
    RowPicture& picture = Rows[pair][row];
    RefreshRow(picture, vram + 0x2000 + 0x800 * pair, row, look.Id, needed, look.Patterns);

    const int visible = std::min(lines, LastLine + 1 - line);
    const unsigned from = 8 * start;
    auto copy = [&](int r) { CopyRowLine(line + r, picture.Lines[fine + r], from); };
    if (drawnAgain && line + visible > end) {
      for (int r = 0; r < end - line; ++r) copy(r);
      if (line + visible > LastLine && end <= LastLine) copy(LastLine - line);
    } else {
      for (int r = 0; r < visible; ++r) copy(r);
    }
    line += lines;
    fine = 0;
    lines = std::min(end - line, 8);
    ++row;
  } while (line < end && line <= LastLine);
}

// The background of a band of line `line` alone, with bands after it,
// whose tile row ends above line 239: that line of the row, as
// DrawBackground draws it.
void DrawBackgroundLine(int line, const BandLook& look) {
  const int y = ScrollY + line;
  unsigned row = static_cast<unsigned>(y >> 3);
  unsigned table = 0x2000 + 0x400 * (PpuRegisters[PpuControl] & ControlNametable);
  if (row >= 30) {
    row -= 30;
    table ^= 0x800;
  }
  const unsigned pair = (table >> 11) & 1;
  const unsigned start = 32 * ((table >> 10) & 1) + (ScrollX >> 3);
  const uint64_t needed = std::rotl((uint64_t{1} << 33) - 1, static_cast<int>(start));
  RowPicture& picture = Rows[pair][row];
  RefreshRow(picture, nes::VideoMemory + 0x2000 + 0x800 * pair, row, look.Id, needed, look.Patterns);
  CopyRowLine(line, picture.Lines[y & 7], 8 * start);
}

}  // namespace

void RenderBackground(int first, int end) {
  if (!LineTable[0]) return;
  if (!(PpuRegisters[PpuMask] & MaskShowBackground)) {
    FillLines(first, end);
    return;
  }
  DrawBackground(first, end, false, CurrentLook());
}


namespace {

// What sprites are drawn from, besides the frame buffer: the sprite
// entries, the sprite palettes, the pattern windows and the control bits
// for sprite size and pattern table.
struct SpriteLook {
  const uint8_t* Entries;
  const uint8_t* Palettes;  // PaletteRam 16-31
  const uint8_t* const* Windows;
  uint8_t Control;
};

SpriteLook LiveSpriteLook() {
  return {nes::SpriteMemory, PaletteRam + 16, nes::ChrWindows, PpuRegisters[PpuControl]};
}

// `count` rows of a sprite at column x, on the lines from `line` on: the
// row's low pattern byte at `bytes`, its high one 8 bytes on, the next
// row's `step` bytes away; colour 0 left out.
inline void SpriteRows(uint8_t* const* line, int count, int x, const uint8_t* bytes, int step, const Bytes8* masks,
                       const Colours8 colours) {
  for (; count > 0; --count, bytes += step, ++line) {
    const uint8_t low = bytes[0];
    const uint8_t high = bytes[8];
    if ((low | high) == 0) continue;
    const uint64_t lowMask = Load8(masks[low].data());
    const uint64_t highMask = Load8(masks[high].data());
    const uint64_t opaque = lowMask | highMask;
    uint8_t* dst = *line + x;
    const uint64_t under = Load8(dst);
    Store8(dst, under ^ ((under ^ colours.Pick(lowMask, highMask)) & opaque));
  }
}

void DrawSprites(const SpriteLook& look, int first, int end) {
  if (!LineTable[0]) return;
  const uint8_t control = look.Control;
  const int height = (control & ControlTallSprites) ? 16 : 8;
  const int patternBase = (control & ControlSpritePatterns) ? 0x1000 : 0;
  first = std::max(first, 0);
  // The sprites with some row on lines first..end: Y at most end, and Y +
  // height - 1 at least first.
  const int low = std::max(0, first - height + 1);
  const int high = std::min(255, end);
  if (high < low) return;

  uint64_t drawn = SpritesWithY(look.Entries, static_cast<unsigned>(low), static_cast<unsigned>(high));
  if (drawn == 0) return;
  const Colours8 palettes[4] = {Colours8(look.Palettes), Colours8(look.Palettes + 4), Colours8(look.Palettes + 8),
                                Colours8(look.Palettes + 12)};
  while (drawn != 0) {
    const int n = 63 - std::countl_zero(drawn);
    drawn &= ~(uint64_t{1} << n);
    const uint8_t* entry = look.Entries + 4 * n;
    const int y = entry[0];
    const uint8_t tile = entry[1];
    const uint8_t attributes = entry[2];
    const int x = entry[3];

    const int address = height == 16 ? 0x1000 * (tile & 1) + 32 * (tile >> 1) : 16 * tile + patternBase;
    // The block (tile or tile pair) never straddles a 1 KB window.
    const uint8_t* pattern = &look.Windows[address >> 10][address];
    const bool flipped = (attributes & 0x80) != 0;
    const int r0 = std::max(0, first - y);
    // Rows end at the band's last line and at the frame's last line.
    const int rowsEnd = std::min({height, end - y + 1, LastLine + 1 - y});

    const Colours8& colours = palettes[attributes & 3];  // colour 0 is masked out below
    const auto& masks = (attributes & 0x40) ? MirroredMasks : Masks;
    // Rows from..to - 1, which lie in one tile of the block: each row's
    // pattern bytes are one step from the last row's.
    auto rows = [&](int from, int to) {
      if (from >= to) return;
      const int source = flipped ? height - 1 - from : from;  // the block's row drawn on row `from`
      SpriteRows(LineTable + y + from, to - from, x, pattern + source + (source >= 8 ? 8 : 0), flipped ? -1 : 1,
                 masks.data(), colours);
    };
    rows(r0, std::min(rowsEnd, 8));
    rows(std::max(r0, 8), rowsEnd);
  }
}

// The sprites of the frame's bands so far that share one look, not drawn
// yet: those of lines First..Last, and of line Last + 1 should no band
// follow. A band's sprites reach the line after it, which the next band's
// background then covers; drawn once for all bands of a run, the sprites
// of each line are those its band would have drawn. A look is held only
// while its pattern windows all show CHR-ROM, whose bytes never change
// while the cartridge is in.
struct HeldSprites {
  bool Held = false;
  int First = 0, Last = 0;
  uint8_t Entries[256];
  uint64_t EntriesVersion = 0;  // SpriteVersion when Entries were taken
  uint8_t Palettes[16];
  uint8_t* Windows[8];
  uint8_t Control = 0;

  SpriteLook Look() const { return {Entries, Palettes, Windows, Control}; }
  bool SameAsLive() const {
    const uint8_t mask = ControlTallSprites | ControlSpritePatterns;
    static_assert(sizeof Windows % 16 == 0 && sizeof Palettes % 16 == 0);
    return EntriesVersion == SpriteVersion && (Control & mask) == (PpuRegisters[PpuControl] & mask) &&
           SameBytes(Palettes, PaletteRam + 16, sizeof Palettes) && SameBytes(Windows, nes::ChrWindows, sizeof Windows);
  }
  void Hold(int first, int last) {
    Held = true;
    First = first;
    Last = last;
    std::memcpy(Entries, nes::SpriteMemory, sizeof Entries);
    EntriesVersion = SpriteVersion;
    std::memcpy(Palettes, PaletteRam + 16, sizeof Palettes);
    std::memcpy(Windows, nes::ChrWindows, sizeof Windows);
    Control = PpuRegisters[PpuControl];
  }
  // Draws them, with line Last + 1 or without.
  void Draw(bool lineAfter) {
    if (!Held) return;
    Held = false;
    DrawSprites(Look(), First, lineAfter ? Last + 1 : Last);
  }
};
HeldSprites Held;

bool WindowsShowChrRom() {
  if (!nes::ChrRom || nes::ChrCount == 0) return false;
  const uintptr_t rom = reinterpret_cast<uintptr_t>(nes::ChrRom);
  for (int w = 0; w < 8; ++w) {
    const uintptr_t start = reinterpret_cast<uintptr_t>(nes::ChrWindows[w]) + 0x400u * static_cast<unsigned>(w);
    if (start - rom >= nes::ChrRomSize || nes::ChrRomSize - (start - rom) < 0x400) return false;
  }
  return true;
}

}  // namespace

void RenderSprites(int first, int end) { DrawSprites(LiveSpriteLook(), first, end); }

namespace {

// What the last band of the frame was drawn from besides video memory's
// names and attribute bytes: while a band's are the same, its background
// has the last band's look, and held sprites that the last band kept are
// still those the live state shows (Held is kept only while SameAsLive).
struct BandInputs {
  uint8_t* Windows[8];
  uint8_t Palettes[32];
  uint64_t Patterns = 0;  // PatternVersion
  uint64_t Sprites = 0;   // SpriteVersion
  uint8_t Control = 0;    // the control bits for the pattern tables and the sprite size
  bool LookKnown = false;
  BandLook Look{};

  static uint8_t LiveControl() {
    return PpuRegisters[PpuControl] & (ControlBackgroundPatterns | ControlSpritePatterns | ControlTallSprites);
  }
  // Whether the live state is what the last band had; when not, it is
  // taken as the new band's.
  bool SameAsLive() {
    static_assert(sizeof Windows % 16 == 0 && sizeof Palettes % 16 == 0);
    if (LastBandKnown && Patterns == PatternVersion && Control == LiveControl() &&
        SameBytes(Palettes, PaletteRam, sizeof Palettes) && SameBytes(Windows, nes::ChrWindows, sizeof Windows)) {
      if (Sprites == SpriteVersion) return true;
      Sprites = SpriteVersion;  // new sprite entries (a DMA each frame, most often): the look stays
      return false;
    }
    LastBandKnown = true;
    std::memcpy(Windows, nes::ChrWindows, sizeof Windows);
    std::memcpy(Palettes, PaletteRam, sizeof Palettes);
    Patterns = PatternVersion;
    Sprites = SpriteVersion;
    Control = LiveControl();
    LookKnown = false;
    return false;
  }
  const BandLook& BackgroundLook() {
    if (!LookKnown) {
      Look = CurrentLook();
      LookKnown = true;
    }
    return Look;
  }
};
BandInputs LastBand;

}  // namespace

void DrawBand(int first, int last, bool bandsFollow) {
  if (!LineTable[0]) return;
  const bool sameInputs = LastBand.SameAsLive();
  const int end = last + 1;
  if (!BackgroundLayerOn || !(PpuRegisters[PpuMask] & MaskShowBackground)) {
    FillLines(first, end);
  } else {
    const BandLook& look = LastBand.BackgroundLook();
    if (bandsFollow && first == last && first >= 0 && first + 8 - ((ScrollY + first) & 7) <= LastLine) {
      DrawBackgroundLine(first, look);  // one line of a raster effect, most often
    } else {
      DrawBackground(first, end, bandsFollow, look);
    }
  }
  // The held sprites' line after them is this band's first, which its
  // background has just covered.
  const bool shown = SpriteLayerOn && (PpuRegisters[PpuMask] & MaskShowSprites);
  if (Held.Held && !(shown && Held.Last + 1 == first && (sameInputs || Held.SameAsLive()))) {
    Held.Draw(Held.Last + 1 != first || first > LastLine);
  }
  if (shown) {
    if (Held.Held) {
      Held.Last = last;
    } else if (bandsFollow && WindowsShowChrRom()) {
      Held.Hold(first, last);
    } else {
      RenderSprites(first, end);
    }
  }
  if (!bandsFollow) Held.Draw(true);
}

void ForgetHeldSprites() { Held.Held = false; }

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
