// Fixtures that draw sprites: both sizes, both flips, and sprite 0 in
// front of sprite 1.
#include <tuple>

#include "nes_ppu/fixture_support.h"

using fixture::Pixel;

namespace {

constexpr uint8_t Backdrop = 0x0F;
constexpr uint8_t C1 = 0x21, C2 = 0x22, C3 = 0x23;  // sprite palette 0

struct Dot {
  int X, Y;
  uint8_t Value;
};

// The marker's dots must be exactly these: the sprite's box holds nothing else.
void ExpectSprite(int left, int top, int height, const std::vector<Dot>& dots, const char* what) {
  SCOPED_TRACE(what);
  for (int y = top; y < top + height; ++y) {
    for (int x = left; x < left + 8; ++x) {
      uint8_t expected = Backdrop;
      for (const Dot& d : dots) {
        if (d.X == x && d.Y == y) expected = d.Value;
      }
      EXPECT_EQ(Pixel(x, y), expected) << "at (" << x << ", " << y << ")";
    }
  }
}

TEST(SpriteFixture, ShortSpritesFlipAndStackFrontToBack) {
  fixture::Run("sprites8", 10);
  ExpectSprite(80, 40, 8, {{80, 40, C1}, {81, 40, C2}, {80, 41, C3}}, "plain");
  ExpectSprite(100, 40, 8, {{107, 40, C1}, {106, 40, C2}, {107, 41, C3}}, "horizontal flip");
  ExpectSprite(120, 40, 8, {{120, 47, C1}, {121, 47, C2}, {120, 46, C3}}, "vertical flip");
  ExpectSprite(140, 40, 8, {{147, 47, C1}, {146, 47, C2}, {147, 46, C3}}, "both flips");
  // Sprite 0's opaque pixels (palette 1) cover sprite 1 (palette 2, colour 1).
  std::vector<Dot> front = {{40, 40, 0x25}, {41, 40, 0x26}, {40, 41, 0x27}};
  for (int y = 40; y < 48; ++y) {
    for (int x = 40; x < 48; ++x) {
      uint8_t expected = 0x29;
      for (const Dot& d : front) {
        if (d.X == x && d.Y == y) expected = d.Value;
      }
      EXPECT_EQ(Pixel(x, y), expected) << "at (" << x << ", " << y << ")";
    }
  }
  // Nothing below the sprites: the rows of a short sprite end at line 47.
  EXPECT_TRUE(fixture::Area(48, 60, 0, 256, Backdrop));
}

TEST(SpriteFixture, TallSpritesFlipAcrossTheTilePair) {
  fixture::Run("sprites16", 10);
  ExpectSprite(80, 40, 16, {{80, 40, C1}, {81, 40, C2}, {80, 41, C3}, {80, 48, C3}, {87, 55, C2}}, "plain");
  ExpectSprite(100, 40, 16, {{107, 40, C1}, {106, 40, C2}, {107, 41, C3}, {107, 48, C3}, {100, 55, C2}},
               "horizontal flip");
  ExpectSprite(120, 40, 16, {{120, 55, C1}, {121, 55, C2}, {120, 54, C3}, {120, 47, C3}, {127, 40, C2}},
               "vertical flip");
  ExpectSprite(140, 40, 16, {{147, 55, C1}, {146, 55, C2}, {147, 54, C3}, {147, 47, C3}, {140, 40, C2}},
               "both flips");
  // Sprite 1 is the pair of tiles 2 and 3 (colours 2, then 3, of palette 2);
  // sprite 0's marker covers it.
  std::vector<Dot> front = {{40, 40, 0x25}, {41, 40, 0x26}, {40, 41, 0x27}, {40, 48, 0x27}, {47, 55, 0x26}};
  for (int y = 40; y < 56; ++y) {
    for (int x = 40; x < 48; ++x) {
      uint8_t expected = y < 48 ? 0x2A : 0x2B;
      for (const Dot& d : front) {
        if (d.X == x && d.Y == y) expected = d.Value;
      }
      EXPECT_EQ(Pixel(x, y), expected) << "at (" << x << ", " << y << ")";
    }
  }
  EXPECT_TRUE(fixture::Area(56, 70, 0, 256, Backdrop));
}

}  // namespace
