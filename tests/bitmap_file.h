// The picture files the program writes (screenshots, farsk-run's
// --screenshot), read back for tests: a BMP file with the 14-byte file
// header, the 40-byte information header, a colour table and 8-bit pixels,
// rows bottom-up (or top-down for a negative height), each padded to four
// bytes. Every field is kept as stored, so that a test can check the
// layout, and the pixels are given top-down.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace farsk_test {

struct BitmapFile {
  // Empty when the file could be read as an 8-bit BMP; otherwise why not,
  // and nothing below is meaningful.
  std::string Error;
  size_t Bytes = 0;  // the length of the file

  // File header.
  char Signature[2] = {};
  uint32_t FileSize = 0;
  uint32_t Reserved = 0;
  uint32_t DataOffset = 0;
  // Information header.
  uint32_t InfoSize = 0;
  int32_t Width = 0;
  int32_t Height = 0;  // as stored: positive for rows bottom-up
  uint16_t Planes = 0;
  uint16_t BitsPerPixel = 0;
  uint32_t Compression = 0;
  uint32_t ImageSize = 0;
  int32_t XPixelsPerMetre = 0;
  int32_t YPixelsPerMetre = 0;
  uint32_t ColoursUsed = 0;
  uint32_t ColoursImportant = 0;

  struct Colour {
    uint8_t Blue, Green, Red, Reserved;
  };
  std::vector<Colour> Colours;  // as many as lie between the headers and the pixels, at most 256
  std::vector<uint8_t> Pixels;  // top-down, Width bytes per line

  int Lines() const { return Height < 0 ? -Height : Height; }
  uint8_t Pixel(int x, int y) const { return Pixels[static_cast<size_t>(y) * static_cast<size_t>(Width) + x]; }
  // The red, green and blue that pixel (x, y) shows.
  std::array<int, 3> Rgb(int x, int y) const {
    const Colour& c = Colours.at(Pixel(x, y));
    return {c.Red, c.Green, c.Blue};
  }
};

inline BitmapFile ReadBitmap(const std::vector<uint8_t>& b) {
  BitmapFile f;
  f.Bytes = b.size();
  auto u16 = [&b](size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); };
  auto u32 = [&b](size_t at) {
    return static_cast<uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24);
  };
  if (b.size() < 54) {
    f.Error = "shorter than the two headers (" + std::to_string(b.size()) + " bytes)";
    return f;
  }
  f.Signature[0] = static_cast<char>(b[0]);
  f.Signature[1] = static_cast<char>(b[1]);
  f.FileSize = u32(2);
  f.Reserved = u32(6);
  f.DataOffset = u32(10);
  f.InfoSize = u32(14);
  f.Width = static_cast<int32_t>(u32(18));
  f.Height = static_cast<int32_t>(u32(22));
  f.Planes = u16(26);
  f.BitsPerPixel = u16(28);
  f.Compression = u32(30);
  f.ImageSize = u32(34);
  f.XPixelsPerMetre = static_cast<int32_t>(u32(38));
  f.YPixelsPerMetre = static_cast<int32_t>(u32(42));
  f.ColoursUsed = u32(46);
  f.ColoursImportant = u32(50);
  if (f.Signature[0] != 'B' || f.Signature[1] != 'M') {
    f.Error = "no BM signature";
    return f;
  }
  if (f.BitsPerPixel != 8 || f.Compression != 0 || f.Width <= 0 || f.Height == 0) {
    f.Error = "not an uncompressed 8-bit picture";
    return f;
  }
  const size_t tableStart = 14 + f.InfoSize;
  if (f.DataOffset < tableStart || f.DataOffset > b.size()) {
    f.Error = "the pixels do not start after the headers";
    return f;
  }
  for (size_t at = tableStart; at + 4 <= f.DataOffset && f.Colours.size() < 256; at += 4) {
    f.Colours.push_back({b[at], b[at + 1], b[at + 2], b[at + 3]});
  }
  const size_t stride = (static_cast<size_t>(f.Width) + 3) & ~size_t{3};
  const size_t lines = static_cast<size_t>(f.Lines());
  if (f.DataOffset + stride * lines > b.size()) {
    f.Error = "the file ends before its last row of pixels";
    return f;
  }
  f.Pixels.resize(static_cast<size_t>(f.Width) * lines);
  for (size_t row = 0; row < lines; ++row) {
    const size_t y = f.Height > 0 ? lines - 1 - row : row;  // rows bottom-up unless the height is negative
    const uint8_t* src = b.data() + f.DataOffset + row * stride;
    std::copy(src, src + f.Width, f.Pixels.begin() + static_cast<std::ptrdiff_t>(y * static_cast<size_t>(f.Width)));
  }
  return f;
}

inline BitmapFile ReadBitmapFile(const std::string& path) {
  std::vector<uint8_t> bytes = ReadBytes(path);
  BitmapFile f = ReadBitmap(bytes);
  if (!f.Error.empty()) f.Error = path + ": " + f.Error;
  return f;
}

}  // namespace farsk_test
