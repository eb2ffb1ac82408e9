// Our bank fixtures (cartridges/bank_colours.inc) through farsk-run: every
// tile of a 1 KB CHR bank names that bank in colours, one base-4 digit per
// pixel row, so the screenshot's top rows tell which bank the background
// is drawn from. Each row of the table is one farsk-run process, which
// opens its cartridges one after the other (--then) as "Load Rom" does, so
// that board state left by a cartridge shows in the next one's picture.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/picture_files.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::string Cartridge(const std::string& name) { return std::string(FARSK_CART_DIR) + "/" + name + ".nes"; }

struct BankCase {
  std::string Name;
  std::vector<std::string> Cartridges;  // opened in this order in one process
  int Bank;                             // the 1 KB CHR bank the last one shows
};

void PrintTo(const BankCase& c, std::ostream* os) { *os << c.Name; }

// The colours the fixtures' palette gives the digits 0-3.
constexpr uint8_t DigitColours[4] = {0x0F, 0x16, 0x2A, 0x12};

int Digit(uint8_t colour) {
  for (int d = 0; d < 4; ++d) {
    if (DigitColours[d] == colour) return d;
  }
  return -1;
}

// The bank number that pixel rows 0-3 of column x spell, or -1 when a row
// shows no digit colour; rows 4-7 repeat rows 0-3.
int BankShown(const farsk_test::BitmapFile& bmp, int x) {
  int bank = 0;
  for (int row = 0; row < 4; ++row) {
    int digit = Digit(bmp.Pixel(x, row));
    if (digit < 0 || bmp.Pixel(x, row + 4) != bmp.Pixel(x, row)) return -1;
    bank += digit << (2 * row);
  }
  return bank;
}

class BankFixtures : public testing::TestWithParam<BankCase> {};

TEST_P(BankFixtures, PictureShowsTheBank) {
  const BankCase& c = GetParam();
  const farsk_test::TempFolder folder;
  const std::string shot = folder / "shot.bmp";
  std::string command = std::string(FARSK_RUN) + " '" + Cartridge(c.Cartridges[0]) + "'";
  for (size_t i = 1; i < c.Cartridges.size(); ++i) command += " --then '" + Cartridge(c.Cartridges[i]) + "'";
  command += " --frames 6 --screenshot '" + shot + "' > /dev/null";
  int status = std::system(command.c_str());
  const farsk_test::BitmapFile bmp = farsk_test::ReadBitmapFile(shot);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  ASSERT_EQ(bmp.Error, "");
  // The whole first tile row comes from the same tile: every column agrees.
  for (int x : {0, 7, 100, 255}) EXPECT_EQ(BankShown(bmp, x), c.Bank) << "column " << x;
}

INSTANTIATE_TEST_SUITE_P(
    Boards, BankFixtures,
    testing::Values(
        // Three 8 KB banks: bank 1 is 1 KB bank 8 (masking with count - 1 would give 0).
        BankCase{"Mapper3ThreeChrBanksSelectsBank1", {"cnrom_three_banks"}, 8},
        // R0 with inversion lands at $1000, which the background reads.
        BankCase{"Mmc3InversionOn", {"mmc3_invert_on"}, 4},
        // Inversion switched off again: R0 at $0000.
        BankCase{"Mmc3InversionOnThenOff", {"mmc3_invert_off"}, 2},
        BankCase{"Mmc3WithoutBankSelect", {"mmc3_r0_only"}, 2},
        // The inversion the first cartridge left is not the next one's.
        BankCase{"Mmc3InversionNotCarriedIntoNextCartridge", {"mmc3_invert_on", "mmc3_r0_only"}, 2},
        BankCase{"Mapper18HighHalf", {"jaleco_high_half"}, 16},
        BankCase{"Mapper18LowHalf", {"jaleco_low_half"}, 2},
        // The high nibble the first cartridge wrote is gone: 2, not $12.
        BankCase{"Mapper18RegistersNotCarriedIntoNextCartridge", {"jaleco_high_half", "jaleco_low_half"}, 2}),
    [](const testing::TestParamInfo<BankCase>& info) { return info.param.Name; });

}  // namespace
