#include "platform/png.h"

#include <zlib.h>

#include <algorithm>
#include <new>

#include "platform/framebuffer.h"

namespace platform {
namespace {

void Put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// A chunk: its length, its type, its data and the CRC of type and data.
void Chunk(std::vector<uint8_t>& out, const char (&type)[5], const std::vector<uint8_t>& data) {
  Put32(out, static_cast<uint32_t>(data.size()));
  const size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0L, out.data() + typeAt, static_cast<uInt>(out.size() - typeAt));
  Put32(out, static_cast<uint32_t>(crc));
}

}  // namespace

std::vector<uint8_t> PngBytes(const FastDib& dib, int width, int height) {
  width = std::clamp(width, 0, dib.Width());
  height = std::clamp(height, 0, dib.Height());
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

  std::vector<uint8_t> header;
  Put32(header, static_cast<uint32_t>(width));
  Put32(header, static_cast<uint32_t>(height));
  // 8 bits per index, colour type 3 (indexed), deflate, adaptive filters, no interlace.
  header.insert(header.end(), {8, 3, 0, 0, 0});
  Chunk(out, "IHDR", header);

  std::vector<uint8_t> palette;
  for (int i = 0; i < 256; ++i) {
    const RgbQuad& c = dib.Colors()[i];
    palette.insert(palette.end(), {c.Red, c.Green, c.Blue});
  }
  Chunk(out, "PLTE", palette);

  // Each row: filter type 0, then its indices.
  std::vector<uint8_t> rows;
  rows.reserve(static_cast<size_t>(width + 1) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    rows.push_back(0);
    rows.insert(rows.end(), dib.Line(y), dib.Line(y) + width);
  }
  uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()), Z_BEST_COMPRESSION) != Z_OK) {
    throw std::bad_alloc();  // with a buffer of compressBound's size, only memory can run out
  }
  packed.resize(packedSize);
  Chunk(out, "IDAT", packed);
  Chunk(out, "IEND", {});
  return out;
}

}  // namespace platform
