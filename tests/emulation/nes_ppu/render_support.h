// A frame buffer, CHR-RAM windows and clean picture registers for the
// renderer tests; memory is set up directly.
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "nes/areas.h"
#include "nes/bank_windows.h"
#include "nes_ppu/frame_buffer.h"
#include "nes_ppu/ppu.h"
#include "nes_ppu/ppu_inline.h"
#include "nes_ppu/render.h"
#include "nes_ppu/state.h"
#include "platform/framebuffer.h"
#include "platform/window.h"

namespace render_test {

constexpr uint8_t Untouched = 0x99;

// A byte written to PPU address `address` through $2006 and $2007, as a
// program writes it.
inline void WritePpu(uint16_t address, uint8_t value) {
  nes_ppu::WriteAddress(static_cast<uint8_t>(address >> 8));
  nes_ppu::WriteAddress(static_cast<uint8_t>(address));
  nes_ppu::WriteData(value);
}

class Picture : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetBackend(nullptr);  // the plain headless backend
    dib_.SetSize(320, 240, 8);
    nes_ppu::FrameBuffer = &dib_;
    nes_ppu::FillLineTable();
    for (int y = 0; y < 240; ++y) std::memset(nes_ppu::LineTable[y], Untouched, 320);
    std::memset(nes::VideoMemory, 0, nes::AreaSize);
    std::memset(nes::SpriteMemory, 0, nes::AreaSize);
    // Pattern bytes come from video memory itself, as with CHR-RAM.
    for (auto& window : nes::ChrWindows) window = nes::VideoMemory;
    nes_ppu::PatternsChanged();
    std::memset(nes_ppu::PpuRegisters, 0, 4);
    nes_ppu::ScrollX = nes_ppu::ScrollY = 0;
    nes_ppu::PendingScrollX = nes_ppu::PendingScrollY = 0;
    nes_ppu::ScrollToggle = nes_ppu::ScrollChanged = 0;
    nes_ppu::BackgroundLayerOn = nes_ppu::SpriteLayerOn = 1;
    // Palette entry e holds $80 + e, so a pixel names the entry it came from.
    for (int e = 0; e < 32; ++e) nes_ppu::PaletteRam[e] = static_cast<uint8_t>(0x80 + e);
  }
  void TearDown() override {
    nes_ppu::FrameBuffer = nullptr;
    nes_ppu::FillLineTable();
  }

  static uint8_t At(int x, int y) { return nes_ppu::LineTable[y][x]; }

  // Tile `tile` of the pattern table at `table`: every line in colour c.
  // (The helpers write pattern bytes straight into video memory, so they
  // tell the renderer, as whatever writes them without $2007 must.)
  static void SolidTile(int table, int tile, int c) {
    uint8_t* p = nes::VideoMemory + table + 16 * tile;
    std::memset(p, (c & 1) ? 0xFF : 0, 8);
    std::memset(p + 8, (c & 2) ? 0xFF : 0, 8);
    nes_ppu::PatternsChanged();
  }
  // A ruler: pattern row r has its leftmost r + 1 pixels in colour c, the
  // rest in colour 0, so the number of coloured pixels names the row.
  static void RulerTile(int table, int tile, int c) {
    uint8_t* p = nes::VideoMemory + table + 16 * tile;
    for (int r = 0; r < 8; ++r) {
      uint8_t bits = static_cast<uint8_t>(0xFF << (7 - r));
      p[r] = (c & 1) ? bits : 0;
      p[r + 8] = (c & 2) ? bits : 0;
    }
    nes_ppu::PatternsChanged();
  }
  static void SetName(int table, int row, int column, uint8_t tile) {
    nes::VideoMemory[table + 32 * row + column] = tile;
  }
  static void FillNames(int table, uint8_t tile) { std::memset(nes::VideoMemory + table, tile, 960); }

  // Pixels of columns [from, to) on line y that hold `value`.
  static int Count(int y, int from, int to, uint8_t value) {
    int n = 0;
    for (int x = from; x < to; ++x) n += At(x, y) == value;
    return n;
  }
  static bool LineIs(int y, int from, int to, uint8_t value) { return Count(y, from, to, value) == to - from; }

 private:
  platform::FastDib dib_;
};

}  // namespace render_test
