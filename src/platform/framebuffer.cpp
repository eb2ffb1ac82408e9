/*
 * Holds the pixels and colour table of an 8-bit picture, hands them to the window backend for
 * drawing, and lays them out as BMP bytes for saving.
 */
#include "platform/framebuffer.h"

#include "platform/files.h"
#include "platform/window.h"

namespace platform {

void FastDib::SetSize(int width, int height, int bitsPerPixel) {
  // An unsupported request keeps the old size and pixels.
  if (bitsPerPixel != 8 || width <= 0 || height <= 0) return;
  width_ = width;
  height_ = height;
  pixels_.assign(static_cast<size_t>(width) * height, 0);
}

void FastDib::Draw(Window* window, int x, int y) const {
  if (window) CurrentBackend().Present(*window, *this, x, y);
}

namespace {
void Put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  out[at] = v & 0xFF;
  out[at + 1] = (v >> 8) & 0xFF;
}
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = (v >> (8 * i)) & 0xFF;
}
}  // namespace

std::vector<uint8_t> FastDib::BmpBytes() const {
  // BMP rows are padded to a multiple of 4 bytes: a width of 5 gives a stride of 8, the padding
  // left zero.
  const uint32_t stride = (static_cast<uint32_t>(width_) + 3) & ~3u;
  const uint32_t imageSize = stride * height_;
  // File header, info header and 256 colours of 4 bytes: the pixels begin at 1078.
  const uint32_t offset = 14 + 40 + 1024;
  std::vector<uint8_t> out(offset + imageSize, 0);
  out[0] = 'B';
  out[1] = 'M';
  Put32(out, 2, offset + imageSize);
  Put32(out, 10, offset);
  Put32(out, 14, 40);
  Put32(out, 18, width_);
  Put32(out, 22, height_);
  Put16(out, 26, 1);
  Put16(out, 28, 8);
  Put32(out, 34, imageSize);
  for (int i = 0; i < 256; ++i) {
    out[54 + 4 * i] = colors_[i].Blue;
    out[55 + 4 * i] = colors_[i].Green;
    out[56 + 4 * i] = colors_[i].Red;
    out[57 + 4 * i] = 0;
  }
  for (int row = 0; row < height_; ++row) {
    // A positive height means bottom-up rows, so file row 0 is the last line.
    const uint8_t* src = Line(height_ - 1 - row);
    std::copy(src, src + width_, out.begin() + offset + static_cast<size_t>(row) * stride);
  }
  return out;
}

void FastDib::SaveBmp(const std::string& path) const {
  const std::vector<uint8_t> bytes = BmpBytes();
  WriteFileReplacing(path, bytes.data(), bytes.size());
}

}  // namespace platform
