// PNG pictures of the frame buffer.
#pragma once
#include <cstdint>
#include <vector>

namespace platform {

class FastDib;

// The top-left width x height pixels of the bitmap as a PNG file: 8-bit
// indexed colour, the bitmap's 256-entry colour table as the palette, every
// row unfiltered, the rows deflated with zlib. width and height are cut to
// the bitmap's own.
std::vector<uint8_t> PngBytes(const FastDib& dib, int width, int height);

}  // namespace platform
