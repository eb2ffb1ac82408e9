// Mappers 9 and 10: the latches stay as their boards start, so mapper 9
// switches CHR only through $C000 and $E000 and mapper 10 not at all; both
// report mirroring writes on the debug line.
#include "nes_mmc/state.h"
#include "synthetic_cart.h"

namespace mmc_test {
namespace {

// 128 KB PRG (8 KB banks 0-15), 32 KB CHR (4 KB banks 0-7).
constexpr int Prg = 8;
// Both counts are in header units: 8 times 16 KB of PRG and 4 times 8 KB of CHR.
constexpr int Chr = 4;
// Mapper 9 starts with bank 0 at $8000 and the last three 8 KB banks above it. On the 32 KB
// cartridge of M9SmallCartridge the same rule gives 1, 2 and 3.
const Banks Mapper9Init = {{0x8000, 0}, {0xA000, 13}, {0xC000, 14}, {0xE000, 15}};
const Banks Mapper10Init = Prg16(0x8000, 0) + Prg16(0xC000, 7);

// Puts the common cartridge size into a row. M9SmallCartridge needs another size and so spells out
// its BoardCase.
BoardCase Board(int mapper, std::string name, std::vector<Write> writes, Banks prg, Banks chr, int mirrorOffset = 0,
                std::string debug = "", int headerMirroring = 0) {
  return {name, mapper, Prg, Chr, writes, prg, chr, mirrorOffset, debug, headerMirroring};
}

class LatchTable : public BoardTable {};
TEST_P(LatchTable, Windows) { RunCase(); }

// Chr8(0) shows 4 KB banks 0 and 1, which is why a row that switches one table expects the other
// at its start value. A PRG number past the end wraps: 0x83 is 131, and 131 % 16 = 3. Bit 0 of a
// write from $F000 up picks the mirroring, so 3 gives 2048 and 2 or 0xFE gives 1024; the rows for
// 0 start from header mirroring 1, so that the change shows.
INSTANTIATE_TEST_SUITE_P(
    Latch, LatchTable,
    testing::Values(
        Board(9, "M9Init", {}, Mapper9Init, Chr8(0), 0, "mmc9 init"),
        Board(9, "M9LowTableThroughC000", {{0xC000, 2}}, Mapper9Init, Chr4(0x0000, 2) + Chr4(0x1000, 1)),
        Board(9, "M9HighTableThroughE000", {{0xEFFF, 6}}, Mapper9Init, Chr4(0x0000, 0) + Chr4(0x1000, 6)),
        Board(9, "M9WholeRangeDecoded", {{0xCABC, 3}, {0xE123, 5}}, Mapper9Init, Chr4(0x0000, 3) + Chr4(0x1000, 5)),
        Board(9, "M9B000AndD000HaveNoEffect", {{0xB000, 2}, {0xBFFF, 3}, {0xD000, 2}, {0xD800, 4}}, Mapper9Init, Chr8(0)),
        Board(9, "M9Prg8K", {{0xA000, 5}}, Over(Mapper9Init, {{0x8000, 5}}), Chr8(0)),
        Board(9, "M9PrgWholeByteReduced", {{0xAFFF, 0x83}}, Over(Mapper9Init, {{0x8000, 3}}), Chr8(0)),
        Board(9, "M9LowRangeIgnored", {{0x8000, 3}, {0x9FFF, 3}}, Mapper9Init, Chr8(0), 1024),
        Board(9, "M9Mirror1", {{0xF000, 3}}, Mapper9Init, Chr8(0), 2048, "Mirror set at mmc9 (1)"),
        Board(9, "M9Mirror0", {{0xFFFF, 2}}, Mapper9Init, Chr8(0), 1024, "Mirror set at mmc9 (0)", 1),
        BoardCase{"M9SmallCartridge", 9, 2, Chr, {}, {{0x8000, 0}, {0xA000, 1}, {0xC000, 2}, {0xE000, 3}}, Chr8(0)},
        Board(10, "M10Init", {}, Mapper10Init, Chr8(0)),
        Board(10, "M10Prg16K", {{0xA000, 3}}, Over(Mapper10Init, Prg16(0x8000, 3)), Chr8(0)),
        Board(10, "M10NoChrSwitch", {{0xB000, 2}, {0xC000, 2}, {0xD000, 3}, {0xE000, 3}}, Mapper10Init, Chr8(0)),
        Board(10, "M10LowRangeIgnored", {{0x8000, 3}, {0x9FFF, 3}}, Mapper10Init, Chr8(0), 1024),
        Board(10, "M10Mirror1", {{0xF000, 1}}, Mapper10Init, Chr8(0), 2048, "Mirror set at mmc3 (1)"),
        Board(10, "M10Mirror0", {{0xF800, 0xFE}}, Mapper10Init, Chr8(0), 1024, "Mirror set at mmc3 (0)", 1)),
    CaseName);

class Latch : public MapperTest {};

TEST_F(Latch, Mapper9InitSetsBothLatches) {
  // Cleared first, so that the ones found below can only come from starting the board.
  nes_mmc::Mapper9Latch[0] = nes_mmc::Mapper9Latch[1] = 0;
  Start(9, Prg, Chr);
  EXPECT_EQ(nes_mmc::Mapper9Latch[0], 1);
  EXPECT_EQ(nes_mmc::Mapper9Latch[1], 1);
}

// The latch values that the registers wait for do select them: a board whose
// latches were changed switches through the other registers.
TEST_F(Latch, RegistersFollowTheLatchState) {
  Start(9, Prg, Chr);
  // Set after Start, because starting mapper 9 puts both latches back to 1. At 0 the roles swap:
  // $C000 and $E000 do nothing, while $B000 and $D000 switch the low and the high table.
  nes_mmc::Mapper9Latch[0] = 0;
  nes_mmc::Mapper9Latch[1] = 0;
  Play({{0xC000, 2}, {0xE000, 3}});
  ExpectBanks({}, Chr8(0));
  Play({{0xB000, 4}, {0xD000, 5}});
  ExpectBanks({}, Chr4(0x0000, 4) + Chr4(0x1000, 5));

  Start(10, Prg, Chr);
  // Mapper 10 compares its latches with 0xFD and 0xFE. The first at 0xFD makes $B000 the live
  // register for the low table, and the second at 0xFE makes $E000 the live one for the high
  // table, so the writes to $C000 and $D000 change nothing.
  nes_mmc::Mapper10Latch[0] = 0xFD;
  nes_mmc::Mapper10Latch[1] = 0xFE;
  Play({{0xC000, 2}, {0xD000, 3}});
  ExpectBanks({}, Chr8(0));
  Play({{0xB000, 6}, {0xE000, 7}});
  ExpectBanks({}, Chr4(0x0000, 6) + Chr4(0x1000, 7));
}

TEST_F(Latch, ChrRamCartridgeKeepsVideoMemory) {
  // With no CHR banks in the header the pattern tables are RAM in video memory, and the writes
  // that would switch CHR-ROM must leave them there.
  Start(9, Prg, 0);
  Play({{0xC000, 2}, {0xE000, 3}});
  EXPECT_TRUE(ChrShowsVideoMemory());
}

}  // namespace
}  // namespace mmc_test
