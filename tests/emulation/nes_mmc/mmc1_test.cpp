// MMC1: the serial port, its reset writes, the PRG and CHR modes and the
// mirroring values of the control register.
#include "nes_mmc/state.h"
#include "synthetic_cart.h"

namespace mmc_test {
namespace {

// 256 KB PRG (32 8 KB banks, last 16 KB bank 15), 128 KB CHR.
constexpr int Prg = 16;
constexpr int Chr = 16;
const Banks AfterReset = Prg16(0x8000, 0) + Prg16(0xC000, 15);
const std::vector<Write> ResetWrite = {{0x8000, 0x80}};

BoardCase Mmc1(std::string name, std::vector<Write> writes, Banks prg, Banks chr, int mirrorOffset = 0,
               int headerMirroring = 0) {
  return {name, 1, Prg, Chr, writes, prg, chr, mirrorOffset, "", headerMirroring};
}

class Mmc1Table : public BoardTable {};
TEST_P(Mmc1Table, Windows) { RunCase(); }

INSTANTIATE_TEST_SUITE_P(
    Mmc1, Mmc1Table,
    testing::Values(
        Mmc1("InitShowsFirstAndLastBank", {}, AfterReset, Chr8(0)),
        // A reset write selects 16 KB mode at $8000; PRG value 5 then goes there.
        Mmc1("ResetThenPrg5", ResetWrite + std::vector<Write>{{0xE000, 1}, {0xE000, 0}, {0xE000, 1}, {0xE000, 0}, {0xE000, 0}},
             Prg16(0x8000, 5) + Prg16(0xC000, 15), Chr8(0)),
        // The fifth write's address picks the register: four to $8000, the
        // fifth to $E000 completes PRG value 6 in 32 KB mode (control still 0).
        Mmc1("FifthAddressChoosesRegister",
             {{0x8000, 0}, {0x8000, 1}, {0x8000, 1}, {0x8000, 0}, {0xE000, 0}}, Prg32(3), Chr8(0), 1024),
        Mmc1("ControlZeroPrg6Is32KBank3", Serial(0xE000, 6), Prg32(3), Chr8(0)),
        // Two bits, then a reset write: the bits are lost, the next five form 5.
        Mmc1("ResetWriteDiscardsBits",
             std::vector<Write>{{0xE000, 1}, {0xE000, 1}, {0xA000, 0xFF}} + Serial(0xE000, 5),
             Prg16(0x8000, 5) + Prg16(0xC000, 15), Chr8(0)),
        // Only bit 0 of a data write counts ($7E and $02 are 0 bits, $7F and $01 are 1 bits) ...
        Mmc1("OnlyBitZeroCounts",
             ResetWrite + std::vector<Write>{{0xE000, 0x7F}, {0xE000, 0x7E}, {0xE000, 0x01}, {0xE000, 0x02}, {0xE000, 0x7E}},
             Prg16(0x8000, 5) + Prg16(0xC000, 15), Chr8(0)),
        // ... while any value with bit 7 set, $FE included, is a reset write.
        Mmc1("BitSevenIsResetEvenWithBitZeroClear",
             std::vector<Write>{{0xE000, 1}, {0xE000, 0xFE}} + Serial(0xE000, 5),
             Prg16(0x8000, 5) + Prg16(0xC000, 15), Chr8(0)),
        // 16 KB mode with bit 2 clear switches $C000 and keeps $8000.
        Mmc1("Prg16KAtC000", Serial(0x8000, 0x08) + Serial(0xE000, 4), Prg16(0x8000, 0) + Prg16(0xC000, 4), Chr8(0)),
        // All five bits take part: 16 KB bank 19 on a 512 KB cartridge.
        BoardCase{"Prg16KAllFiveBits", 1, 32, Chr, ResetWrite + Serial(0xE000, 0x13),
                  Prg16(0x8000, 19) + Prg16(0xC000, 31), Chr8(0)},
        // Past the end of the ROM the bank is reduced: 16 KB bank 19 of 16 is 3.
        Mmc1("Prg16KReducedToRom", ResetWrite + Serial(0xE000, 0x13), Prg16(0x8000, 3) + Prg16(0xC000, 15), Chr8(0)),
        // A mode change moves nothing; the next bank write uses the new mode.
        Mmc1("ModeChangeMovesNothing", ResetWrite + Serial(0xE000, 5) + Serial(0x8000, 0x00),
             Prg16(0x8000, 5) + Prg16(0xC000, 15), Chr8(0)),
        Mmc1("ModeChangeThen32K", ResetWrite + Serial(0xE000, 5) + Serial(0x8000, 0x00) + Serial(0xE000, 2),
             Prg32(1), Chr8(0)),
        // 8 KB CHR mode: CHR bank 0 value 5 is 8 KB bank 2; CHR bank 1 does nothing.
        Mmc1("Chr8KMode", Serial(0xA000, 5), AfterReset, Chr8(2)),
        Mmc1("Chr8KModeIgnoresChrBank1", Serial(0xA000, 5) + Serial(0xC000, 3), AfterReset, Chr8(2)),
        // 4 KB CHR mode: each register switches its own half.
        Mmc1("Chr4KBank1", Serial(0x8000, 0x10) + Serial(0xC000, 3), AfterReset, Chr4(0x0000, 0) + Chr4(0x1000, 3)),
        Mmc1("Chr4KBank0", Serial(0x8000, 0x10) + Serial(0xA000, 7), AfterReset, Chr4(0x0000, 7) + Chr4(0x1000, 1)),
        // A reset write changes no window, whatever its address.
        Mmc1("ResetWriteChangesNoWindow",
             Serial(0x8000, 0x10) + Serial(0xE000, 6) + Serial(0xC000, 3) +
                 std::vector<Write>{{0x8000, 0x80}, {0xA000, 0x80}, {0xC000, 0x80}, {0xE000, 0xFF}},
             Prg32(3), Chr4(0x0000, 0) + Chr4(0x1000, 3)),
        // Control mirroring: bit 1 gives 3072 whatever bit 0 is; otherwise
        // bit 0 equal to the header's mirroring gives 2048, else 1024.
        Mmc1("MirrorControl2", Serial(0x8000, 2), AfterReset, Chr8(0), 3072),
        Mmc1("MirrorControl3", Serial(0x9FFF, 3), AfterReset, Chr8(0), 3072),
        Mmc1("MirrorHeader0Control0", Serial(0x8000, 0), AfterReset, Chr8(0), 2048, 0),
        Mmc1("MirrorHeader0Control1", Serial(0x8000, 1), AfterReset, Chr8(0), 1024, 0),
        Mmc1("MirrorHeader1Control0", Serial(0x8000, 0), AfterReset, Chr8(0), 1024, 1),
        Mmc1("MirrorHeader1Control1", Serial(0x8000, 1), AfterReset, Chr8(0), 2048, 1),
        Mmc1("MirrorHeader1Control2", Serial(0x8000, 2), AfterReset, Chr8(0), 3072, 1)),
    CaseName);

class Mmc1 : public MapperTest {};

TEST_F(Mmc1, ControlWriteKeepsMirroringAndRegistersHoldFiveBits) {
  Start(1, Prg, Chr, 1);
  Play(Serial(0x8000, 0x1E) + Serial(0xA000, 0x15));
  EXPECT_EQ(nes::Mirroring, 1);
  EXPECT_EQ(nes_mmc::Mmc1Registers[0], 0x1E);
  EXPECT_EQ(nes_mmc::Mmc1Registers[1], 0x15);
  EXPECT_EQ(nes_mmc::Mmc1ShiftCount, 0);
}

TEST_F(Mmc1, ResetWriteSetsPrgModeBitsAndEmptiesPort) {
  Start(1, Prg, Chr);
  Play(Serial(0x8000, 0x11) + std::vector<Write>{{0xE000, 1}, {0xE000, 1}, {0xC000, 0x80}});
  EXPECT_EQ(nes_mmc::Mmc1Registers[0], 0x1D);
  EXPECT_EQ(nes_mmc::Mmc1ShiftCount, 0);
  EXPECT_EQ(nes_mmc::Mmc1ShiftValue, 0);
}

TEST_F(Mmc1, NewCartridgeStartsWithIdlePortAndZeroRegisters) {
  Start(1, Prg, Chr);
  Play(Serial(0x8000, 0x1F) + Serial(0xE000, 3) + std::vector<Write>{{0xA000, 1}, {0xA000, 1}});
  Start(1, 4, 2);
  for (uint8_t r : nes_mmc::Mmc1Registers) EXPECT_EQ(r, 0);
  EXPECT_EQ(nes_mmc::Mmc1ShiftCount, 0);
  // Five fresh bits complete a register: 8 KB CHR bank 1 of the new cartridge.
  Play(Serial(0xA000, 2));
  ExpectBanks(Prg16(0x8000, 0) + Prg16(0xC000, 3), Chr8(1));
}

TEST_F(Mmc1, ChrRamCartridgeKeepsVideoMemory) {
  Start(1, Prg, 0);
  Play(Serial(0xA000, 5) + Serial(0x8000, 0x10) + Serial(0xA000, 3) + Serial(0xC000, 6));
  EXPECT_TRUE(ChrShowsVideoMemory());
}

}  // namespace
}  // namespace mmc_test
