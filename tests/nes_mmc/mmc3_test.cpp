// MMC3: bank select and bank data, the fixed second-to-last bank, CHR
// inversion, mirroring, ignored addresses, and IRQ registers that only store.
#include "emulation/nes_mmc/synthetic_cart.h"
#include "nes_mmc/state.h"
#include "runner.h"
#include "test_report.h"

namespace mmc_test {
namespace {

// 128 KB PRG: 8 KB banks 0-15, so the second-to-last bank L is 14 and the
// last, 15, stays at $E000. 128 KB CHR: 1 KB banks 0-127.
constexpr int Prg = 8;
constexpr int Chr = 16;
const Banks Init = {{0x8000, 0}, {0xA000, 1}, {0xC000, 0}, {0xE000, 15}};

BoardCase Mmc3(std::string name, std::vector<Write> writes, Banks prg, Banks chr, int mirrorOffset = 0,
               int headerMirroring = 0) {
  return {name, 4, Prg, Chr, writes, prg, chr, mirrorOffset, "", headerMirroring};
}

class Mmc3Table : public BoardTable {};
TEST_P(Mmc3Table, Windows) { RunCase(); }

INSTANTIATE_TEST_SUITE_P(
    Mmc3, Mmc3Table,
    testing::Values(
        Mmc3("InitLayout", {}, Init, Chr8(0), 1024),
        Mmc3("R6ModeClear", {{0x8000, 6}, {0x8001, 5}}, Over(Init, {{0x8000, 5}, {0xC000, 14}}), Chr8(0)),
        Mmc3("R6ModeSet", {{0x8000, 0x46}, {0x8001, 5}}, Over(Init, {{0xC000, 5}, {0x8000, 14}}), Chr8(0)),
        Mmc3("R7ModeClear", {{0x8000, 7}, {0x8001, 9}}, Over(Init, {{0xA000, 9}, {0xC000, 14}}), Chr8(0)),
        Mmc3("R7ModeSet", {{0x8000, 0x47}, {0x8001, 9}}, Over(Init, {{0xA000, 9}, {0x8000, 14}}), Chr8(0)),
        // The mode bit acts only at the next R6/R7 write.
        Mmc3("ModeBitAloneMovesNothing", {{0x8000, 6}, {0x8001, 5}, {0x8000, 0x46}}, Over(Init, {{0x8000, 5}, {0xC000, 14}}),
             Chr8(0)),
        Mmc3("ModeBitAtNextR7", {{0x8000, 6}, {0x8001, 5}, {0x8000, 0x47}, {0x8001, 3}},
             {{0x8000, 14}, {0xA000, 3}, {0xC000, 14}, {0xE000, 15}}, Chr8(0)),
        // Bank numbers past the end are reduced: 8 KB bank 21 of 16 is 5.
        Mmc3("PrgBankReduced", {{0x8000, 6}, {0x8001, 21}}, Over(Init, {{0x8000, 5}, {0xC000, 14}}), Chr8(0)),
        // 2 KB banks ignore bit 0; 1 KB banks take the whole value.
        Mmc3("R0TwoKB", {{0x8000, 0}, {0x8001, 5}}, Init, Over(Chr8(0), {{0x0000, 4}, {0x0400, 5}})),
        Mmc3("R1TwoKB", {{0x8000, 1}, {0x8001, 8}}, Init, Over(Chr8(0), {{0x0800, 8}, {0x0C00, 9}})),
        Mmc3("R1OddValue", {{0x8000, 1}, {0x8001, 9}}, Init, Over(Chr8(0), {{0x0800, 8}, {0x0C00, 9}})),
        Mmc3("R2to5OneKB",
             {{0x8000, 2}, {0x8001, 33}, {0x8000, 3}, {0x8001, 34}, {0x8000, 4}, {0x8001, 99}, {0x8000, 5}, {0x8001, 127}},
             Init, Over(Chr8(0), {{0x1000, 33}, {0x1400, 34}, {0x1800, 99}, {0x1C00, 127}})),
        // CHR inversion: the 2 KB banks go to $1000-$1FFF, the 1 KB banks to $0000-$0FFF.
        Mmc3("InvertR0", {{0x8000, 0x80}, {0x8001, 4}}, Init, Over(Chr8(0), {{0x1000, 4}, {0x1400, 5}})),
        Mmc3("InvertR1", {{0x8000, 0x81}, {0x8001, 10}}, Init, Over(Chr8(0), {{0x1800, 10}, {0x1C00, 11}})),
        Mmc3("InvertR2to5",
             {{0x8000, 0x82}, {0x8001, 40}, {0x8000, 0x83}, {0x8001, 41}, {0x8000, 0x84}, {0x8001, 42}, {0x8000, 0x85},
              {0x8001, 43}},
             Init, Over(Chr8(0), {{0x0000, 40}, {0x0400, 41}, {0x0800, 42}, {0x0C00, 43}})),
        // Bit 7 of every bank select sets or clears the inversion.
        Mmc3("InversionOffAgain", {{0x8000, 0x80}, {0x8000, 0x00}, {0x8001, 4}}, Init,
             Over(Chr8(0), {{0x0000, 4}, {0x0400, 5}})),
        Mmc3("InversionOnAgain", {{0x8000, 0x80}, {0x8000, 0x00}, {0x8000, 0x82}, {0x8001, 9}}, Init,
             Over(Chr8(0), {{0x0000, 9}})),
        // Only the exact register addresses are decoded.
        Mmc3("OtherAddressesIgnored",
             {{0x8002, 0x46}, {0x9000, 6}, {0x8001, 5}, {0x9001, 9}, {0x8003, 7}, {0xA001, 1}, {0xA002, 1}, {0xE002, 0}},
             Init, Over(Chr8(0), {{0x0000, 4}, {0x0400, 5}}), 1024),
        Mmc3("Mirror1", {{0xA000, 1}}, Init, Chr8(0), 2048),
        Mmc3("MirrorBitZeroOnly", {{0xA000, 0xFE}}, Init, Chr8(0), 1024, 1),
        // With a single 16 KB bank L is 0 and the last bank is 1.
        BoardCase{"SmallCartridge", 4, 1, Chr, {{0x8000, 7}, {0x8001, 1}},
                  {{0x8000, 0}, {0xA000, 1}, {0xC000, 0}, {0xE000, 1}}, Chr8(0)}),
    CaseName);

class Mmc3 : public MapperTest {};

TEST_F(Mmc3, ANewCartridgeKeepsTheCommandButStartsWithoutInversion) {
  Start(4, Prg, Chr);
  Play({{0x8000, 0x87}});
  ASSERT_EQ(nes_mmc::Mmc3ChrInvert, 0x1000);
  Start(4, 4, 8);
  EXPECT_EQ(nes_mmc::Mmc3Command, 0x87);
  EXPECT_EQ(nes_mmc::Mmc3ChrInvert, 0);
  // The kept command still selects R7: 8 KB bank 2 at $A000, L = 6 at $C000.
  Play({{0x8001, 2}});
  ExpectBanks({{0x8000, 0}, {0xA000, 2}, {0xC000, 6}, {0xE000, 7}}, Chr8(0));
  // A CHR register loaded without a new bank select maps without inversion.
  Play({{0x8000, 0x80}});
  Start(4, 4, 8);
  Play({{0x8001, 6}});
  ExpectBanks({}, Over(Chr8(0), {{0x0000, 6}, {0x0400, 7}}));
}

TEST_F(Mmc3, IrqRegistersOnlyStore) {
  Start(4, Prg, Chr);
  nes_mmc::IrqLatch = 0;
  Play({{0xC001, 0x42}});
  EXPECT_EQ(nes_mmc::IrqLatch, 0x42);
  EXPECT_EQ(nes_mmc::IrqEnabled, 1);
  Play({{0xC000, 0}});
  EXPECT_EQ(nes_mmc::IrqCounter, 0x42);
  EXPECT_EQ(nes_mmc::IrqEnabled, 0);
  for (uint16_t disable : {0xC002, 0xE001, 0xE003}) {
    Play({{0xC001, 7}});
    ASSERT_EQ(nes_mmc::IrqEnabled, 1);
    Play({{disable, 0}});
    EXPECT_EQ(nes_mmc::IrqEnabled, 0) << Hex(disable);
  }
  Play({{0xC001, 9}, {0xE000, 0}});
  EXPECT_EQ(nes_mmc::IrqCounter, 9);
  EXPECT_EQ(nes_mmc::IrqEnabled, 0);
  // None of them touches a window.
  ExpectBanks(Init, Chr8(0));
}

TEST_F(Mmc3, ChrRamCartridgeKeepsVideoMemory) {
  Start(4, Prg, 0);
  Play({{0x8000, 0}, {0x8001, 4}, {0x8000, 0x85}, {0x8001, 3}, {0x8000, 1}, {0x8001, 2}});
  EXPECT_TRUE(ChrShowsVideoMemory());
}

// A program that arms the scanline interrupt with the CPU's interrupts
// enabled runs ten frames without its IRQ handler ever being entered.
TEST(Mmc3Cartridge, ArmedIrqNeverReachesTheCpu) {
  farsk_tools::RunOptions options;
  options.Rom = std::string(FARSK_CART_DIR) + "/mmc3_irq.nes";
  options.Frames = 30;
  farsk_tools::RunResult result = farsk_tools::Run(options);
  ASSERT_EQ(result.ExitCode, 0) << result.Error;
  ASSERT_TRUE(farsk_tools::TestReportValid());
  EXPECT_EQ(farsk_tools::TestReportStatus(), 0);
  EXPECT_EQ(farsk_tools::TestReportText(), "no irq");
  EXPECT_EQ(nes_mmc::IrqLatch, 1);
}

}  // namespace
}  // namespace mmc_test
