// The boards of mappers 2, 3, 5-8, 11, 15-19, 21, 22, 33 and 34.
#include "nes_mmc/state.h"
#include "synthetic_cart.h"

namespace mmc_test {
namespace {

// Cartridge sizes used below: 128 KB PRG (8 KB banks 0-15, 32 KB banks 0-3)
// and 32 KB CHR (1 KB banks 0-31), or 256 KB PRG and 256 KB CHR (1 KB
// banks 0-255) for the boards with 1 KB CHR registers.
const Banks Reset8 = Prg16(0x8000, 0) + Prg16(0xC000, 7);
// Prg16 turns one 16 KB bank into two 8 KB ones, so bank 15 is checked as banks 30 at $C000 and 31
// at $E000. That is why rows on the 256 KB cartridge spell out 30 and 31 when they list windows
// one by one.
const Banks Reset16 = Prg16(0x8000, 0) + Prg16(0xC000, 15);

// Only the first seven arguments are needed. Leaving mirrorOffset at 0 or debug empty makes
// RunCase skip that check. A row that sets headerMirroring must fill in both before it, and
// MakeCart then starts MirrorOffset at 1024 << headerMirroring, so 1 starts at 2048.
BoardCase Case(std::string name, int mapper, int prg16, int chr8, std::vector<Write> writes, Banks prg, Banks chr,
               int mirrorOffset = 0, std::string debug = "", int headerMirroring = 0) {
  // The fields are filled by position. The mapper number and both sizes are neighbouring ints, so
  // reordering them in BoardCase would still compile and build the wrong cartridges.
  return {name, mapper, prg16, chr8, writes, prg, chr, mirrorOffset, debug, headerMirroring};
}

// GoogleTest runs each TEST_P of a fixture class with every row instantiated for it, so each table
// has its own class and its own suite name.
class SimpleTable : public BoardTable {};
// An expected number is the bank after reduction to the cartridge's size: 0xFD on mapper 2 with
// eight 16 KB banks is 253 % 8 = 5. Where one value carries two numbers the row checks both: 0x1A
// on mapper 8 is 26, giving PRG bank 26 / 8 = 3 and CHR bank 26 % 8 = 2.
TEST_P(SimpleTable, Windows) { RunCase(); }

// Boards that treat every address in $8000-$FFFF alike.
INSTANTIATE_TEST_SUITE_P(
    Simple, SimpleTable,
    testing::Values(
        Case("M0IgnoresWrites", 0, 8, 4, {{0x8000, 3}, {0xC000, 0x21}, {0xFFFF, 0xFF}}, Reset8, Chr8(0), 1024),
        Case("M0SingleBankTwice", 0, 1, 1, {}, Prg16(0x8000, 0) + Prg16(0xC000, 0), Chr8(0)),
        Case("M2At8000", 2, 8, 4, {{0x8000, 5}}, Prg16(0x8000, 5) + Prg16(0xC000, 7), Chr8(0)),
        Case("M2AtFFFF", 2, 8, 4, {{0xFFFF, 5}}, Prg16(0x8000, 5) + Prg16(0xC000, 7), Chr8(0)),
        Case("M2WholeByteReduced", 2, 8, 0, {{0xC123, 0xFD}}, Prg16(0x8000, 5) + Prg16(0xC000, 7), {}),
        Case("M3Masked", 3, 8, 4, {{0x8000, 6}}, Reset8, Chr8(2)),
        Case("M3AnyAddress", 3, 8, 4, {{0xE7A1, 0xFF}}, Reset8, Chr8(3)),
        Case("M3SingleBank", 3, 2, 1, {{0x8000, 3}}, Prg16(0x8000, 0) + Prg16(0xC000, 1), Chr8(0)),
        // Bank counts that are not a power of two: the number modulo the count.
        Case("M3ThreeBanks", 3, 8, 3, {{0x8000, 1}}, Reset8, Chr8(1)),
        Case("M3ThreeBanksPastTheEnd", 3, 8, 3, {{0x8000, 5}}, Reset8, Chr8(2)),
        Case("M3SixBanksWholeByte", 3, 8, 6, {{0x8000, 0xFF}}, Reset8, Chr8(3)),
        Case("M5NoBankChange", 5, 8, 4, {{0x8000, 3}, {0xA000, 1}, {0xFFFF, 0x12}}, Reset8, Chr8(0), 1024, "mmc5 init"),
        Case("M6IgnoresWrites", 6, 8, 4, {{0x8000, 3}, {0xFFFF, 0x21}}, Reset8, Chr8(0), 1024),
        Case("M7Init", 7, 8, 4, {}, Prg32(0), Chr8(0)),
        Case("M7Bank3", 7, 8, 4, {{0x8000, 0x13}}, Prg32(3), Chr8(0), 1024),
        Case("M7MirroringBitNotFollowed", 7, 8, 4, {{0xF000, 0x11}}, Prg32(1), Chr8(0), 2048, "", 1),
        // 512 KB: sixteen 32 KB banks, all four bits of the value count.
        Case("M7FourBitsOn512K", 7, 32, 4, {{0x8000, 0x18}}, Prg32(8), Chr8(0)),
        Case("M8Init", 8, 8, 4, {}, Prg16(0x8000, 0) + Prg16(0xC000, 1), Chr8(0)),
        Case("M8PrgAndChr", 8, 8, 4, {{0x8000, 0x1A}}, Prg16(0x8000, 3) + Prg16(0xC000, 1), Chr8(2)),
        // All three CHR bits count: bank 7 of eight.
        Case("M8ChrThreeBits", 8, 8, 8, {{0x8000, 0x0F}}, Prg16(0x8000, 1) + Prg16(0xC000, 1), Chr8(7)),
        Case("M11PrgAndChr", 11, 4, 4, {{0x8000, 0x21}}, Prg32(1), Chr8(2)),
        Case("M11HighNibbleWhole", 11, 8, 16, {{0xBFFF, 0xF2}}, Prg32(2), Chr8(15)),
        Case("M34AnyAddress", 34, 8, 1, {{0x8000, 2}}, Prg32(2), Chr8(0)),
        Case("M34AtFFFF", 34, 8, 1, {{0xFFFF, 3}}, Prg32(3), Chr8(0)),
        Case("M34WholeByteReduced", 34, 8, 1, {{0xA000, 0x81}}, Prg32(1), Chr8(0)),
        // A single 16 KB bank fills both halves of a 32 KB switch.
        Case("M34SingleBank", 34, 1, 1, {{0x8000, 1}}, Prg16(0x8000, 0) + Prg16(0xC000, 0), Chr8(0))),
    CaseName);

// Two results to trace before changing rows. On mapper 18, 0x15 at $8000 gives low nibble 5 and
// 0x03 at $8001 gives high nibble 3, so $8000 shows bank 0x35. On mapper 33, 0x84 at $8003 names a
// 2 KB bank: 132 * 2 = 264, reduced by the 256 banks of 1 KB to 8, with 9 after it.
class DecodingTable : public BoardTable {};
// ExpectBanks looks only at the windows a row lists. Rows therefore lay their changes over a full
// layout with Over, so that a write that also moves some other window fails. An unlisted window
// would go unchecked.
TEST_P(DecodingTable, Windows) { RunCase(); }

// Boards that decode several registers.
INSTANTIATE_TEST_SUITE_P(
    Decoding, DecodingTable,
    testing::Values(
        // Mapper 15 on 2 MB, so that no bank number below is reduced.
        Case("M15Init", 15, 128, 1, {}, Prg32(0), Chr8(0)),
        Case("M15At8000", 15, 128, 1, {{0x8000, 0x45}}, Prg16(0x8000, 5) + Prg16(0xC000, 6), Chr8(0), 2048,
             "Mirror set at mmc9 (1)"),
        Case("M15At8000Mirror0", 15, 128, 1, {{0x8000, 0x3F}}, Prg16(0x8000, 63) + Prg16(0xC000, 64), Chr8(0), 1024,
             "Mirror set at mmc9 (0)", 1),
        Case("M15At8001Bit7", 15, 128, 1, {{0x8001, 0x83}}, {{0x8000, 0}, {0xA000, 1}, {0xC000, 7}, {0xE000, 6}}, Chr8(0)),
        Case("M15At8001WholeByte", 15, 128, 1, {{0x8001, 0x43}}, Prg16(0x8000, 0) + Prg16(0xC000, 0x43), Chr8(0)),
        Case("M15At8002", 15, 128, 1, {{0x8002, 0x89}, {0x8002, 0x8A}, {0x8002, 0x0B}},
             {{0x8000, 0x0B}, {0xA000, 1}, {0xC000, 2}, {0xE000, 3}}, Chr8(0)),
        Case("M15At8002BothWays", 15, 128, 1, {{0x8002, 0x89}}, {{0x8000, 0x89}, {0xA000, 1}, {0xC000, 2}, {0xE000, 3}},
             Chr8(0)),
        Case("M15At8003MirrorOnly", 15, 128, 1, {{0x8003, 0x7F}}, Prg32(0), Chr8(0), 2048, "Mirror set at mmc9 (1)"),
        Case("M15OtherAddressesIgnored", 15, 128, 1, {{0x8004, 0x45}, {0x9000, 0x45}, {0xC001, 0x83}, {0xFFFF, 2}},
             Prg32(0), Chr8(0), 1024),
        // Mapper 16: sixteen registers repeated by the low address bits.
        Case("M16Init", 16, 16, 32, {}, Reset16, Chr8(0)),
        Case("M16Prg", 16, 16, 32, {{0x8018, 3}}, Prg16(0x8000, 3) + Prg16(0xC000, 15), Chr8(0)),
        Case("M16PrgHigh", 16, 16, 32, {{0xFFF8, 9}}, Prg16(0x8000, 9) + Prg16(0xC000, 15), Chr8(0)),
        Case("M16Chr", 16, 16, 32, {{0x9003, 5}, {0x8000, 200}, {0xFFF7, 255}}, Reset16,
             Over(Chr8(0), {{0x0C00, 5}, {0x0000, 200}, {0x1C00, 255}})),
        Case("M16OthersChangeNoWindow", 16, 16, 32, {{0x8009, 3}, {0x800A, 3}, {0x800B, 3}, {0x800C, 3}, {0x800D, 3},
                                                     {0x800E, 3}, {0x800F, 3}},
             Reset16, Chr8(0)),
        // Mapper 17 decodes nothing at $8000-$FFFF.
        Case("M17Init", 17, 8, 4, {}, Reset8, Chr8(0)),
        Case("M17IgnoresWrites", 17, 8, 4, {{0x8000, 3}, {0xA000, 3}, {0xC000, 3}, {0xFFFF, 3}}, Reset8, Chr8(0), 1024),
        // Mapper 18: each register in two nibbles, mapped after each.
        Case("M18R0", 18, 32, 32, {{0x8000, 0x15}, {0x8001, 0x03}}, Over(Prg16(0x8000, 0) + Prg16(0xC000, 31), {{0x8000, 0x35}}),
             Chr8(0)),
        Case("M18LowNibbleAlone", 18, 32, 32, {{0x8002, 0xF7}}, Over(Prg16(0x8000, 0) + Prg16(0xC000, 31), {{0xA000, 7}}),
             Chr8(0)),
        Case("M18HighNibbleAlone", 18, 32, 32, {{0x9001, 0x32}}, Over(Prg16(0x8000, 0) + Prg16(0xC000, 31), {{0xC000, 0x20}}),
             Chr8(0)),
        Case("M18Chr", 18, 32, 32, {{0xA000, 0x0C}, {0xA001, 0x0A}, {0xA002, 0x01}, {0xA003, 0x0F}},
             Prg16(0x8000, 0) + Prg16(0xC000, 31), Over(Chr8(0), {{0x0000, 0xAC}, {0x0400, 0xF1}})),
        Case("M18OtherAddressesIgnored", 18, 32, 32, {{0x8004, 3}, {0x9002, 3}, {0xA004, 3}, {0xB000, 3}, {0xF000, 3}},
             Prg16(0x8000, 0) + Prg16(0xC000, 31), Chr8(0)),
        // Mapper 19: eight 1 KB CHR and three 8 KB PRG registers.
        Case("M19Init", 19, 16, 32, {}, Reset16, Chr8(0)),
        Case("M19Prg", 19, 16, 32, {{0xE000, 3}, {0xE800, 4}, {0xF000, 5}}, {{0x8000, 3}, {0xA000, 4}, {0xC000, 5}, {0xE000, 31}},
             Chr8(0)),
        Case("M19PrgEndOfRange", 19, 16, 32, {{0xE7FF, 6}, {0xEFFF, 7}, {0xF7FF, 8}}, {{0x8000, 6}, {0xA000, 7}, {0xC000, 8}, {0xE000, 31}},
             Chr8(0)),
        Case("M19Chr", 19, 16, 32,
             {{0x8000, 10}, {0x8800, 11}, {0x9000, 12}, {0x9800, 13}, {0xA000, 14}, {0xA800, 15}, {0xB000, 16}, {0xBFFF, 200}},
             Reset16,
             {{0x0000, 10}, {0x0400, 11}, {0x0800, 12}, {0x0C00, 13}, {0x1000, 14}, {0x1400, 15}, {0x1800, 16}, {0x1C00, 200}}),
        Case("M19NametableRegistersAndF800", 19, 16, 32, {{0xC000, 3}, {0xC800, 3}, {0xD000, 0xE0}, {0xD800, 0xFF}, {0xF800, 3}},
             Reset16, Chr8(0)),
        // Mappers 21 and 22: CHR values halved; $9000 switches $A000.
        Case("M21Prg", 21, 16, 32, {{0x8000, 7}, {0x9000, 2}}, {{0x8000, 7}, {0xA000, 2}, {0xC000, 30}, {0xE000, 31}}, Chr8(0)),
        Case("M21A000", 21, 16, 32, {{0xA000, 9}}, {{0x8000, 0}, {0xA000, 9}, {0xC000, 30}, {0xE000, 31}}, Chr8(0)),
        Case("M21Chr", 21, 16, 32,
             {{0xB000, 2}, {0xB001, 9}, {0xC000, 6}, {0xC001, 8}, {0xD000, 10}, {0xD001, 12}, {0xE000, 14}, {0xE001, 0xFF}},
             Reset16, {{0x0000, 1}, {0x0400, 4}, {0x0800, 3}, {0x0C00, 4}, {0x1000, 5}, {0x1400, 6}, {0x1800, 7}, {0x1C00, 127}}),
        Case("M21OtherAddressesIgnored", 21, 16, 32, {{0x8001, 3}, {0x9001, 3}, {0xB002, 9}, {0xC003, 9}, {0xF000, 9}, {0xF001, 9}},
             Reset16, Chr8(0)),
        Case("M22Init", 22, 16, 32, {}, Reset16, Chr8(0)),
        Case("M22SharesHandler", 22, 16, 32, {{0xB001, 9}, {0x9000, 2}}, {{0x8000, 0}, {0xA000, 2}, {0xC000, 30}, {0xE000, 31}},
             Over(Chr8(0), {{0x0400, 4}})),
        // Mapper 33.
        Case("M33Prg", 33, 16, 32, {{0x8000, 0x05}, {0x8001, 0x23}}, {{0x8000, 5}, {0xA000, 3}, {0xC000, 30}, {0xE000, 31}},
             Chr8(0), 1024, "", 1),
        Case("M33PrgMirror", 33, 16, 32, {{0x8000, 0xDF}}, {{0x8000, 31}, {0xA000, 1}, {0xC000, 30}, {0xE000, 31}}, Chr8(0), 2048),
        Case("M33Chr2K", 33, 16, 32, {{0x8002, 3}, {0x8003, 0x84}}, Reset16, Over(Chr8(0), {{0x0000, 6}, {0x0400, 7}, {0x0800, 8}, {0x0C00, 9}})),
        Case("M33Chr1K", 33, 16, 32, {{0xA000, 20}, {0xA001, 21}, {0xA002, 22}, {0xA003, 250}}, Reset16,
             Over(Chr8(0), {{0x1000, 20}, {0x1400, 21}, {0x1800, 22}, {0x1C00, 250}})),
        Case("M33MirrorAtE000", 33, 16, 32, {{0xE000, 3}}, Reset16, Chr8(0), 2048),
        Case("M33OtherAddressesIgnored", 33, 16, 32, {{0x8004, 3}, {0x9000, 3}, {0xA004, 3}, {0xE001, 1}}, Reset16, Chr8(0), 1024)),
    CaseName);

// For checks a table row can't express: state read between writes, nes_mmc fields read directly,
// and a second cartridge started within one test.
class OtherBoards : public MapperTest {};

// A table row compares only the last text on the debug line, which can't tell one report from
// three equal ones. This test counts them.
TEST_F(OtherBoards, Mapper5ReportsEveryWrite) {
  // Held by reference, so the later size checks see reports added after this line.
  auto& reports = fixture::TestFrontEnd::Reports();
  Start(5, 8, 4);
  EXPECT_TRUE(reports.empty()) << "its start reports nothing";
  Play({{0xC000, 1}});
  // Fatal on purpose: the next lines index reports[0], which doesn't exist if nothing was
  // reported.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].Line, 3);
  EXPECT_EQ(reports[0].Text, "mmc5 init");
  Play({{0xFFFF, 0}, {0x8000, 7}});
  EXPECT_EQ(reports.size(), 3u) << "one report per write";
  EXPECT_EQ(DebugLine(), "mmc5 init");
}

// Three boards write the same IrqCounter and IrqEnabled. The order of the blocks matters, because
// each starts with what the one before left there.
TEST_F(OtherBoards, IrqFieldsOnlyStore) {
  Start(16, 16, 32);
  Play({{0x800B, 9}});
  EXPECT_EQ(nes_mmc::IrqCounter, 9);
  // Mapper 16 picks the register by the low address bits: $xxxB replaces the low byte (9 becomes
  // 0x34), $xxxC sets the high byte, and $xxxA takes bit 0 as the enable flag, so 3 stores 1.
  Play({{0xFFFB, 0x34}, {0x900C, 0x12}, {0xA00A, 3}});
  EXPECT_EQ(nes_mmc::IrqCounter, 0x1234);
  EXPECT_EQ(nes_mmc::IrqEnabled, 1);
  // 2 isn't zero but has bit 0 clear, so it disables.
  Play({{0x800A, 2}});
  EXPECT_EQ(nes_mmc::IrqEnabled, 0);

  // The mapper 16 init clears them again.
  nes_mmc::IrqEnabled = 1;
  // Both fields need nonzero values first. IrqEnabled is already 0 from the write above, and the
  // check after the init would pass without proving anything.
  nes_mmc::IrqCounter = 77;
  // Called directly rather than through Start, so that the clearing can only come from the init
  // itself.
  nes_mmc::Mapper16Init();
  EXPECT_EQ(nes_mmc::IrqEnabled, 0);
  EXPECT_EQ(nes_mmc::IrqCounter, 0);

  Start(18, 32, 32);
  // Unlike this board's bank registers, which take a nibble per write, these two addresses take
  // whole bytes: 0xCD low and 0xAB high.
  Play({{0xE000, 0xCD}, {0xE001, 0xAB}});
  EXPECT_EQ(nes_mmc::IrqCounter, 0xABCD);

  Start(33, 16, 32);
  // The counter held 0xABCD before this cartridge. Exactly 0x21 afterwards shows that neither old
  // byte is left.
  Play({{0xC000, 0x21}});
  EXPECT_EQ(nes_mmc::IrqCounter, 0x21);
  // On mapper 33 $C003 replaces the counter too, and $C001 enables by its address alone: the value
  // written is 0, yet IrqEnabled becomes 1.
  Play({{0xC003, 0x22}, {0xC001, 0}});
  EXPECT_EQ(nes_mmc::IrqCounter, 0x22);
  EXPECT_EQ(nes_mmc::IrqEnabled, 1);
  Play({{0xC002, 0}});
  EXPECT_EQ(nes_mmc::IrqEnabled, 0);
  // None of the four writes at $C000-$C003 may move a window.
  ExpectBanks(Reset16, Chr8(0));
}

TEST_F(OtherBoards, Mapper18RegistersKeepTheirNibblesAcrossWritesButNotAcrossCartridges) {
  Start(18, 32, 32);
  // Register 0 goes 0xA0, 0xA5, 0xA6: each write replaces its own nibble and keeps the other, in
  // either order. $A003 is the high half of register 4, hence 0x30.
  Play({{0x8001, 0x0A}, {0x8000, 0x05}, {0x8000, 0x06}, {0xA003, 0x03}});
  // The register keeps the full 0xA6 (166), although the cartridge has only 64 banks of 8 KB.
  EXPECT_EQ(nes_mmc::Mapper18Registers[0], 0xA6);
  EXPECT_EQ(nes_mmc::Mapper18Registers[4], 0x30);
  // A new cartridge starts with every register at 0: the next half-write
  // builds on nothing the cartridge before left.
  Start(18, 32, 32);
  for (uint8_t r : nes_mmc::Mapper18Registers) EXPECT_EQ(r, 0);
  Play({{0x8001, 0x01}, {0xA002, 0x02}});
  // Had the old nibbles survived, these would be 0x16 and 0x32 instead of 0x10 and 2.
  ExpectBanks({{0x8000, 0x10}}, {{0x0400, 2}});
}

// The FFE registers that mapper 17 decodes lie below $8000; from the CPU
// they never reach the board.
TEST_F(OtherBoards, Mapper17RegistersLieBelowTheMapperRange) {
  Start(17, 8, 4);
  // Played through CpuWrite, so the CPU's address routing decides whether the board sees them.
  Play({{0x4504, 3}, {0x4510, 5}, {0x42FF, 0x10}});
  ExpectBanks(Reset8, Chr8(0));
  EXPECT_EQ(nes::MirrorOffset, 1024);
  // Direct calls skip that routing and show that the handler does decode these addresses: $4504
  // and $4507 switch $8000 and $E000, $4511 switches the second 1 KB CHR window.
  nes_mmc::Mapper17Write(0x4504, 3);
  nes_mmc::Mapper17Write(0x4507, 9);
  nes_mmc::Mapper17Write(0x4511, 5);
  nes_mmc::Mapper17Write(0x42FF, 0x10);
  // $A000 and $C000 were not written and keep their starting banks 1 and 14.
  ExpectBanks({{0x8000, 3}, {0xA000, 1}, {0xC000, 14}, {0xE000, 9}}, Over(Chr8(0), {{0x0400, 5}}));
  EXPECT_EQ(nes::MirrorOffset, 2048);
}

// The Nina-1 registers at $7FFD-$7FFF are cartridge RAM to the CPU.
TEST_F(OtherBoards, Mapper34RegistersInCartridgeRamStayRam) {
  Start(34, 8, 4);
  Play({{0x7FFD, 2}, {0x7FFE, 3}, {0x7FFF, 5}});
  ExpectBanks(Reset8, Chr8(0));
  // MakeCart maps SaveRam at $6000, so $7FFD is offset $1FFD.
  EXPECT_EQ(nes::SaveRam[0x1FFD], 2);
  EXPECT_EQ(nes::SaveRam[0x1FFF], 5);
}

// Carries no expected banks: with no CHR ROM there is no bank to name, and ChrBankAt would return
// -1. Empty Writes test the board's start alone.
struct ChrRamCase {
  int Mapper;
  std::vector<Write> Writes;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ChrRamCase.
void PrintTo(const ChrRamCase& c, std::ostream* os) { *os << "mapper " << c.Mapper; }

// Can't derive from BoardTable, whose parameter type is BoardCase.
class ChrRamBoards : public MapperTest, public testing::WithParamInterface<ChrRamCase> {};

// On cartridges with pattern-table RAM, CHR switches leave the windows on
// VideoMemory.
TEST_P(ChrRamBoards, KeepVideoMemory) {
  Start(GetParam().Mapper, 8, 0);
  Play(GetParam().Writes);
  // Fills all 8 KB of VideoMemory with a pattern before comparing, so it must run before the
  // single byte is stored below.
  EXPECT_TRUE(ChrShowsVideoMemory());
  // A byte stored at PPU $0456 is the byte the renderers read there.
  nes::VideoMemory[0x0456] = 0x9C;
  // The pattern left 0xB5 at $0456, so reading 0x9C shows that the window follows a later store.
  // ChrRead picks window 1 ($0456 >> 10) and indexes it with the whole address.
  EXPECT_EQ(ChrRead(0x0456), 0x9C);
}

// Test names are built from the mapper number alone and GoogleTest requires them to be unique, so
// a second row for the same mapper needs a different name function.
INSTANTIATE_TEST_SUITE_P(
    ChrRam, ChrRamBoards,
    testing::Values(ChrRamCase{0, {}}, ChrRamCase{3, {{0x8000, 3}}}, ChrRamCase{8, {{0x8000, 0x1F}}},
                    ChrRamCase{11, {{0x8000, 0x71}}}, ChrRamCase{15, {}}, ChrRamCase{16, {{0x8000, 9}, {0x8007, 3}}},
                    ChrRamCase{18, {{0xA000, 3}, {0xA003, 2}}}, ChrRamCase{19, {{0x8000, 5}, {0xB800, 6}}},
                    ChrRamCase{21, {{0xB000, 5}, {0xE001, 7}}}, ChrRamCase{22, {{0xC001, 5}}},
                    ChrRamCase{33, {{0x8002, 5}, {0xA003, 6}}}, ChrRamCase{10, {{0xB000, 5}}}),
    [](const testing::TestParamInfo<ChrRamCase>& info) { return "Mapper" + std::to_string(info.param.Mapper); });

}  // namespace
}  // namespace mmc_test
