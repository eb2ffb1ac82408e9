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

namespace {

// sprite0_nmi: sprite 0 at Y = 100 raises the hit flag and an NMI on line
// 108; the handler's scroll change starts a new band on line 109.
TEST(SpriteZeroFixture, HitLineRaisesOneNmiPerFrameAndSplitsThere) {
  fixture::Run("sprite0_nmi", 30);
  const int nmis = fixture::CartRam(0);
  const int frames = fixture::CartRam(3);
  EXPECT_GT(frames, 20);
  // One NMI per frame. The run ends on line 240 of its last frame, after
  // that frame's NMI and before the program sees its vertical blank.
  EXPECT_EQ(nmis, frames + 1);
  EXPECT_EQ(fixture::CartRam(1), 0x40) << "status in the NMI: sprite-0 hit set, vertical blank clear";
  EXPECT_EQ(fixture::CartRam(2), 0x80) << "status at vertical blank: the hit flag is cleared";
  EXPECT_TRUE(Area(0, 108, 8, 256, Colour1));
  EXPECT_TRUE(Area(109, 119, 8, 256, Colour2));
  EXPECT_TRUE(Area(120, 238, 8, 256, Colour1));
}

}  // namespace
