// An 8-bit indexed bitmap: top-down lines, a 256-entry colour table, drawn
// 1:1 into a window and saved as an uncompressed BMP.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct Window;

struct RgbQuad {
  uint8_t Blue, Green, Red, Reserved;
};

class FastDib {
 public:
  // Only 8 bits per pixel is supported; the pixels start at zero.
  void SetSize(int width, int height, int bitsPerPixel);
  int Width() const { return width_; }
  int Height() const { return height_; }
  uint8_t* Line(int y) { return pixels_.data() + static_cast<size_t>(y) * width_; }
  const uint8_t* Line(int y) const { return pixels_.data() + static_cast<size_t>(y) * width_; }
  RgbQuad* Colors() { return colors_.data(); }
  const RgbQuad* Colors() const { return colors_.data(); }
  // Draws the bitmap 1:1 with its top-left corner at (x, y) of the window's
  // client area.
  void Draw(Window* window, int x, int y) const;
  // The bitmap as a BMP file: bottom row first, the colour table as it is.
  std::vector<uint8_t> BmpBytes() const;
  // Writes BmpBytes to the file, as the file layer keeps a whole file
  // (platform::WriteFileReplacing, as the MIDI file writer does); raises
  // IoError naming the path when it cannot be written.
  void SaveBmp(const std::string& path) const;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> pixels_;
  std::array<RgbQuad, 256> colors_{};
};

}  // namespace platform
