// The console's four memory areas. Each is 32768 bytes, of which the
// console addresses a part; the rest is carried along (cleared, saved and
// loaded with its area).
#pragma once
#include <cstddef>
#include <cstdint>

namespace nes {

constexpr size_t AreaSize = 32768;

// Zero at power-on.
struct AreaState {
  uint8_t WorkRam[AreaSize]{};       // bytes 0-2047: CPU $0000-$07FF
  uint8_t SaveRam[AreaSize]{};       // bytes 0-8191: CPU $6000-$7FFF; all of it is the battery file
  uint8_t VideoMemory[AreaSize]{};   // bytes 0-16383: PPU $0000-$3FFF
  uint8_t SpriteMemory[AreaSize]{};  // bytes 0-255: the 64 sprite entries

  bool operator==(const AreaState&) const = default;
};
extern AreaState Areas;

inline constexpr auto& WorkRam = Areas.WorkRam;
inline constexpr auto& SaveRam = Areas.SaveRam;
inline constexpr auto& VideoMemory = Areas.VideoMemory;
inline constexpr auto& SpriteMemory = Areas.SpriteMemory;

}  // namespace nes

namespace nes_ppu {

// The 32 palette entries, PPU $3F00-$3F1F of VideoMemory.
inline uint8_t* const PaletteRam = nes::VideoMemory + 0x3F00;

}  // namespace nes_ppu
