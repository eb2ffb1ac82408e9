// The joypad fixture reads pad 1 every frame; farsk-run's presses hold the
// keys bound to pad 1.
#include "nes_ppu/fixture_support.h"

using fixture::CartRam;

namespace {

constexpr uint8_t B = 0x02, Select = 0x04, Up = 0x10, Right = 0x80;

TEST(JoypadFixture, StrobeThenEightReadsInConsoleOrder) {
  fixture::Run("joypad", 12, {{1, 100, B | Select | Up | Right}});
  ASSERT_GT(CartRam(0x0F), 5);
  const uint8_t eight[8] = {0, 1, 1, 0, 1, 0, 0, 1};  // A B Select Start Up Down Left Right
  for (int i = 0; i < 8; ++i) EXPECT_EQ(CartRam(i), eight[i]) << "read " << i + 1;
  EXPECT_EQ(CartRam(8), 0) << "the ninth read is A again";
  EXPECT_EQ(CartRam(9), 0) << "pad 2 reads 0";
  EXPECT_EQ(CartRam(0x0A), 1) << "0 written twice does not restart: B";
  EXPECT_EQ(CartRam(0x0B), 1) << "1 alone does not restart: Select";
  EXPECT_EQ(CartRam(0x0C), 0) << "1 then 0 restarts: A";
  EXPECT_EQ(CartRam(0x0D), 1) << "then B";
  EXPECT_EQ(CartRam(0x0E), 1) << "then Select";
}

TEST(JoypadFixture, ReleasedButtonsReadZeroAtTheNextPoll) {
  fixture::Run("joypad", 12, {{1, 3, 0xFF}});
  ASSERT_GT(CartRam(0x0F), 5);
  for (int i = 0; i <= 0x0E; ++i) EXPECT_EQ(CartRam(i), 0) << "byte $60" << std::hex << i;
}

}  // namespace
