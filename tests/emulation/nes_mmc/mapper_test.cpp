// Bank primitives, mirroring, the default mapping and mapper selection.
#include <algorithm>
#include <cstring>
#include <vector>

#include "nes_mmc/state.h"
#include "synthetic_cart.h"

namespace mmc_test {
namespace {

class Primitives : public MapperTest {
 protected:
  void SetUp() override {
    MapperTest::SetUp();
    MakeCart(8, 4);  // 8 KB PRG banks 0-15, 1 KB CHR banks 0-31
    nes_mmc::ResetBanks();
  }
};

TEST_F(Primitives, ResetBanksShowsFirstAndLastBankAndIdentityChr) {
  ExpectBanks(Prg16(0x8000, 0) + Prg16(0xC000, 7), Chr8(0));
}

TEST_F(Primitives, ResetBanksWithOne16KBankShowsItTwice) {
  MakeCart(1, 1);
  nes_mmc::ResetBanks();
  for (uint16_t a : {0x0000, 0x0123, 0x3FFF}) EXPECT_EQ(nes::CpuRead(0xC000 + a), nes::CpuRead(0x8000 + a));
  ExpectBanks(Prg16(0x8000, 0) + Prg16(0xC000, 0), {});
}

TEST_F(Primitives, WindowsShowWholeBanksAtTheirOffsets) {
  nes_mmc::MapPrg8K(0xA000, 3);
  EXPECT_EQ(nes::CpuRead(0xA000), nes::PrgRom[3 * 8192]);
  EXPECT_EQ(nes::CpuRead(0xBFFF), nes::PrgRom[3 * 8192 + 8191]);
  nes_mmc::MapChr4K(0x1000, 2);
  EXPECT_EQ(ChrRead(0x1000), nes::ChrRom[8192]);
  EXPECT_EQ(ChrRead(0x1FFF), nes::ChrRom[12287]);
  // Neighbouring windows keep what they showed.
  ExpectBanks({{0x8000, 0}, {0xA000, 3}, {0xC000, 14}, {0xE000, 15}}, Chr4(0x0000, 0) + Chr4(0x1000, 2));
}

TEST_F(Primitives, EveryWindowAddress) {
  nes_mmc::MapPrg8K(0x8000, 9);
  nes_mmc::MapPrg8K(0xC000, 10);
  nes_mmc::MapPrg8K(0xE000, 11);
  ExpectBanks({{0x8000, 9}, {0xA000, 1}, {0xC000, 10}, {0xE000, 11}}, {});
  nes_mmc::MapPrg16K(0xC000, 2);
  ExpectBanks(Prg16(0xC000, 2), {});
  nes_mmc::MapPrg32K(0x8000, 3);
  ExpectBanks(Prg32(3), {});
  for (int w = 0; w < 8; ++w) nes_mmc::MapChr1K(static_cast<uint16_t>(w * 0x400), static_cast<uint8_t>(31 - w));
  for (int w = 0; w < 8; ++w) EXPECT_EQ(ChrBankAt(static_cast<uint16_t>(w * 0x400)), 31 - w);
  nes_mmc::MapChr8K(0x0000, 1);
  ExpectBanks({}, Chr8(1));
}

// Bank numbers past the end of the ROM are reduced modulo the number of
// banks of that size.
TEST_F(Primitives, BanksPastTheEndAreReduced) {
  MakeCart(3, 3);  // 48 KB PRG: six 8 KB, three 16 KB, one 32 KB bank; 24 KB CHR
  nes_mmc::ResetBanks();
  nes_mmc::MapPrg8K(0xA000, 7);
  EXPECT_EQ(PrgBankAt(0xA000), 1);
  nes_mmc::MapPrg16K(0xC000, 4);
  ExpectBanks(Prg16(0xC000, 1), {});
  nes_mmc::MapPrg32K(0x8000, 5);
  ExpectBanks(Prg32(0), {});
  nes_mmc::MapPrg8K(0xE000, 255);
  EXPECT_EQ(PrgBankAt(0xE000), 255 % 6);
  nes_mmc::MapChr1K(0x0400, 30);
  EXPECT_EQ(ChrBankAt(0x0400), 30 % 24);
  nes_mmc::MapChr4K(0x1000, 7);
  ExpectBanks({}, Chr4(0x1000, 7 % 6));
  nes_mmc::MapChr8K(0x0000, 4);
  ExpectBanks({}, Chr8(1));
  // The last byte of every window is still inside the image.
  for (int w = 4; w < 8; ++w) {
    uint8_t* last = nes::PrgWindows[w] + (w << 13) + 0x1FFF;
    EXPECT_LT(last, nes::PrgRom + 3 * 16384);
  }
}

TEST_F(Primitives, ThirtyTwoKSwitchOnOne16KBankShowsItTwice) {
  MakeCart(1, 1);
  nes_mmc::ResetBanks();
  nes_mmc::MapPrg32K(0x8000, 1);
  ExpectBanks(Prg16(0x8000, 0) + Prg16(0xC000, 0), {});
}

TEST_F(Primitives, ChrRamKeepsVideoMemory) {
  MakeCart(2, 0);
  nes_mmc::ResetBanks();
  nes_mmc::MapChr1K(0x0400, 1);
  nes_mmc::MapChr4K(0x1000, 1);
  nes_mmc::MapChr8K(0x0000, 1);
  for (int w = 0; w < 9; ++w) EXPECT_EQ(nes::ChrWindows[w], nes::VideoMemory) << "entry " << w;
  EXPECT_TRUE(ChrShowsVideoMemory());
}

// Nametable windows are never switched; a request for one changes no entry.
TEST_F(Primitives, NametableRequestsChangeNothing) {
  uint8_t* before[9];
  std::memcpy(before, nes::ChrWindows, sizeof before);
  nes_mmc::MapChr1K(0x2000, 5);
  nes_mmc::MapChr1K(0x2400, 5);
  nes_mmc::MapChr1K(0x2C00, 5);
  nes_mmc::MapChr4K(0x2000, 5);
  for (int w = 0; w < 9; ++w) EXPECT_EQ(nes::ChrWindows[w], before[w]) << "entry " << w;
}

TEST_F(Primitives, SetMirroring) {
  nes_mmc::SetMirroring(1);
  EXPECT_EQ(nes::Mirroring, 1);
  EXPECT_EQ(nes::MirrorOffset, 2048);
  nes_mmc::SetMirroring(0);
  EXPECT_EQ(nes::Mirroring, 0);
  EXPECT_EQ(nes::MirrorOffset, 1024);
}

class Unsupported : public MapperTest, public testing::WithParamInterface<int> {};

// An unsupported number leaves the installed board and its windows alone but
// still clears the IRQ fields.
TEST_P(Unsupported, SelectMapperRefuses) {
  Start(2, 8, 4);
  Play({{0x8000, 3}});
  uint8_t* prg[9];
  uint8_t* chr[9];
  std::memcpy(prg, nes::PrgWindows, sizeof prg);
  std::memcpy(chr, nes::ChrWindows, sizeof chr);
  nes_mmc::WriteHandler handler = nes_mmc::MapperWrite;
  nes_mmc::IrqEnabled = 1;
  nes_mmc::IrqCounter = 0x1234;

  EXPECT_FALSE(nes_mmc::SelectMapper(GetParam()));
  EXPECT_FALSE(nes_mmc::MapperSupported(GetParam()));
  EXPECT_EQ(nes_mmc::MapperWrite, handler);
  for (int w = 0; w < 9; ++w) {
    EXPECT_EQ(nes::PrgWindows[w], prg[w]) << "PRG entry " << w;
    EXPECT_EQ(nes::ChrWindows[w], chr[w]) << "CHR entry " << w;
  }
  EXPECT_EQ(nes_mmc::IrqEnabled, 0);
  EXPECT_EQ(nes_mmc::IrqCounter, 0);
  // The board installed before still handles writes.
  Play({{0x8000, 5}});
  ExpectBanks(Prg16(0x8000, 5) + Prg16(0xC000, 7), {});
}

INSTANTIATE_TEST_SUITE_P(Numbers, Unsupported,
                         testing::Values(12, 13, 14, 20, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 35, 36, 64, 255));

// What selecting each supported number installs on a cartridge of 128 KB
// PRG (8 KB banks 0-15) and 32 KB CHR: the board's own write handler and
// the mapping its init leaves over the default one (the first and the last
// 16 KB of PRG, the first 8 KB of CHR).
struct Installed {
  int Number;
  nes_mmc::WriteHandler Write;
  Banks Prg;
};
void PrintTo(const Installed& i, std::ostream* os) { *os << i.Number; }

const Banks DefaultPrg = Prg16(0x8000, 0) + Prg16(0xC000, 7);

const std::vector<Installed> SupportedBoards = {
    {0, nes_mmc::IgnoreWrite, DefaultPrg},
    {1, nes_mmc::Mmc1Write, DefaultPrg},
    {2, nes_mmc::Mapper2Write, DefaultPrg},
    {3, nes_mmc::Mapper3Write, DefaultPrg},
    {4, nes_mmc::Mmc3Write, {{0x8000, 0}, {0xA000, 1}, {0xC000, 0}, {0xE000, 15}}},
    {5, nes_mmc::Mapper5Write, DefaultPrg},
    {6, nes_mmc::IgnoreWrite, DefaultPrg},
    {7, nes_mmc::Mapper7Write, Prg32(0)},
    {8, nes_mmc::Mapper8Write, Prg16(0x8000, 0) + Prg16(0xC000, 1)},
    {9, nes_mmc::Mapper9Write, {{0x8000, 0}, {0xA000, 13}, {0xC000, 14}, {0xE000, 15}}},
    {10, nes_mmc::Mapper10Write, DefaultPrg},
    {11, nes_mmc::Mapper11Write, DefaultPrg},
    {15, nes_mmc::Mapper15Write, Prg32(0)},
    {16, nes_mmc::Mapper16Write, DefaultPrg},
    {17, nes_mmc::Mapper17Write, DefaultPrg},
    {18, nes_mmc::Mapper18Write, DefaultPrg},
    {19, nes_mmc::Mapper19Write, DefaultPrg},
    {21, nes_mmc::Mapper21Write, DefaultPrg},
    {22, nes_mmc::Mapper21Write, DefaultPrg},  // 21 and 22 share the handler
    {33, nes_mmc::Mapper33Write, DefaultPrg},
    {34, nes_mmc::Mapper34Write, DefaultPrg},
};

class Supported : public MapperTest, public testing::WithParamInterface<Installed> {};

// Every supported number installs from empty windows, and clears the IRQ
// fields.
TEST_P(Supported, SelectMapperInstalls) {
  const Installed& board = GetParam();
  MakeCart(8, 4);
  nes_mmc::MapperWrite = nullptr;
  nes_mmc::IrqEnabled = 1;
  nes_mmc::IrqCounter = 5;
  ASSERT_TRUE(nes_mmc::SelectMapper(board.Number));
  EXPECT_TRUE(nes_mmc::MapperSupported(board.Number));
  EXPECT_EQ(nes_mmc::MapperWrite, board.Write) << "the board's own handler";
  EXPECT_EQ(nes_mmc::IrqEnabled, 0);
  EXPECT_EQ(nes_mmc::IrqCounter, 0);
  ExpectBanks(board.Prg, Chr8(0));
}

INSTANTIATE_TEST_SUITE_P(Numbers, Supported, testing::ValuesIn(SupportedBoards),
                         [](const testing::TestParamInfo<Installed>& info) { return std::to_string(info.param.Number); });

std::vector<int> TableNumbers() {
  std::vector<int> numbers;
  for (const nes_mmc::Board& board : nes_mmc::Boards) numbers.push_back(board.Number);
  return numbers;
}

// The board table is the list of supported numbers that the selection and
// the other tests read: it holds exactly the documented boards, in order,
// each with a name and a write handler, and nothing else is supported.
TEST(BoardList, HoldsExactlyTheSupportedNumbers) {
  const std::vector<int> documented = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15, 16, 17, 18, 19, 21, 22, 33, 34};
  EXPECT_EQ(TableNumbers(), documented);
  std::vector<int> selected;
  for (const Installed& board : SupportedBoards) selected.push_back(board.Number);
  EXPECT_EQ(selected, documented) << "every supported number has its row in SupportedBoards";
  for (const nes_mmc::Board& board : nes_mmc::Boards) {
    EXPECT_NE(board.Write, nullptr) << board.Number;
    EXPECT_NE(std::string(board.Name), "") << board.Number;
    EXPECT_EQ(nes_mmc::FindBoard(board.Number), &board) << board.Number;
  }
  for (int number = -1; number <= 256; ++number) {
    const bool listed = std::find(documented.begin(), documented.end(), number) != documented.end();
    EXPECT_EQ(nes_mmc::MapperSupported(number), listed) << number;
    EXPECT_EQ(nes_mmc::FindBoard(number) != nullptr, listed) << number;
  }
}

}  // namespace
}  // namespace mmc_test
