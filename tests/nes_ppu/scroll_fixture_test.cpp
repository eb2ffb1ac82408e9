// Fixtures that split the frame into bands by changing the scroll.
#include "nes_ppu/fixture_support.h"

using fixture::Area;

namespace {

constexpr uint8_t Colour1 = 0x16, Colour2 = 0x2A, Colour3 = 0x12;

// The bands of scroll_split: scroll (0, 0) down to line 68, then (16, 120).
TEST(ScrollSplitFixture, SplitsTheFrameOnTheLineAfterTheWrite) {
  fixture::Run("scroll_split", 30);
  // Top band: tile column 0 at the left edge, the right table's column 0 at 256.
  EXPECT_TRUE(Area(0, 68, 0, 8, Colour3));
  EXPECT_TRUE(Area(0, 68, 8, 256, Colour1));
  EXPECT_TRUE(Area(0, 68, 256, 264, Colour3));
  // Below the split: picture row 189 onwards, two tiles further left.
  EXPECT_TRUE(Area(69, 119, 0, 240, Colour2));
  EXPECT_TRUE(Area(69, 238, 240, 248, Colour3));
  EXPECT_TRUE(Area(69, 119, 248, 264, Colour2));
  // Past row 29 the band continues in the table below, from its row 0.
  EXPECT_TRUE(Area(120, 238, 0, 240, Colour1));
  EXPECT_TRUE(Area(120, 238, 248, 264, Colour1));
}

}  // namespace
