// Instruction behaviour that the run loop and the cartridges rely on:
// addressing-mode corners, cycle costs, the stack and its B bit, decimal
// arithmetic, the undefined opcodes and the bus accesses of each kind.
#include <gtest/gtest.h>

#include "fixtures/documented_opcodes.h"

#include <set>
#include <string>

#include "fixtures/console.h"
#include "nes/bank_windows.h"
#include "nes_ppu/ppu.h"
#include "nes_ppu/state.h"

using fixture::Cpu;
using fixture::Place;
using fixture::Prg;
using fixture::Step;
using fixture::SetCpu;

namespace {

// Code runs from work RAM at $0300 unless a test says otherwise.
constexpr uint16_t Code = 0x0300;

// The cycles charged for each opcode, one row of sixteen per high digit:
// the 6502's base counts for the documented opcodes, 5 for the absolute,X
// forms of ORA, AND, EOR, ADC, CMP and SBC, and a cost of their own for
// every undefined opcode.
constexpr const char* CycleRows[16] = {
    "7628335532224466",  // 0x
    "2528446624275577",  // 1x
    "6628335542224466",  // 2x
    "2528446624275577",  // 3x
    "6628335532223466",  // 4x
    "2528446624275577",  // 5x
    "6628335542225466",  // 6x
    "2528446624275577",  // 7x
    "2626333322224444",  // 8x
    "2626444425255555",  // 9x
    "2626333322224444",  // Ax
    "2525444424254444",  // Bx
    "2628335522224466",  // Cx
    "2528446624275577",  // Dx
    "2628335522224466",  // Ex
    "2528446624275577",  // Fx
};
int Cost(int opcode) { return CycleRows[opcode >> 4][opcode & 15] - '0'; }

}  // namespace

TEST(Addressing, IndexedIndirectPointerAtFFTakesItsHighByteFrom0100) {
  fixture::InsertCartridge();
  nes::WorkRam[0x0FF] = 0x34;
  nes::WorkRam[0x100] = 0x05;  // pointer $0534
  nes::WorkRam[0x000] = 0x06;  // a zero-page wrap would give $0634
  nes::WorkRam[0x534] = 0x5A;
  nes::WorkRam[0x634] = 0xA5;
  Place(Code, {0xA1, 0xFF});  // LDA ($FF,X)
  SetCpu(Code);
  Step();
  EXPECT_EQ(Cpu().A, 0x5A);
  EXPECT_EQ(Cpu().PC, Code + 2);
}

TEST(Addressing, IndexedIndirectWrapsTheOperandPlusXInZeroPage) {
  fixture::InsertCartridge();
  nes::WorkRam[0x010] = 0x00;
  nes::WorkRam[0x011] = 0x04;  // pointer $0400
  nes::WorkRam[0x400] = 0x77;
  Place(Code, {0xA1, 0xF0});  // LDA ($F0,X), X = $20: $110 wraps to $10
  SetCpu(Code, 0x20, 0, 0x20);
  Step();
  EXPECT_EQ(Cpu().A, 0x77);
}

TEST(Addressing, IndirectIndexedPointerAtFFAndYCarryOverAPage) {
  fixture::InsertCartridge();
  nes::WorkRam[0x0FF] = 0xF0;
  nes::WorkRam[0x100] = 0x04;  // pointer $04F0
  nes::WorkRam[0x000] = 0x06;
  nes::WorkRam[0x510] = 0x3C;  // $04F0 + $20 crosses into page 5
  Place(Code, {0xB1, 0xFF});   // LDA ($FF),Y
  SetCpu(Code, 0x20, 0, 0, 0x20);
  Step();
  EXPECT_EQ(Cpu().A, 0x3C);
}

TEST(Addressing, JmpIndirectOnTheLastByteOfAPageCarriesIntoTheNextPage) {
  fixture::InsertCartridge();
  Prg(0x90FF) = 0x34;
  Prg(0x9100) = 0x12;
  Prg(0x9000) = 0x99;  // the high byte if the pointer wrapped within its page
  Place(Code, {0x6C, 0xFF, 0x90});
  SetCpu(Code);
  Step();
  EXPECT_EQ(Cpu().PC, 0x1234);
}

// A two-byte operand whose second byte lies in the next 2 KB of the address
// space: at the end of work RAM that is its mirror, at $FFFF the start of
// work RAM, never the memory behind the first byte.
TEST(Addressing, OperandBytesAcrossTheEndOfWorkRamAndOfTheAddressSpace) {
  fixture::InsertCartridge();
  nes::WorkRam[0x0000] = 0x12;
  nes::WorkRam[0x0800] = 0x99;  // beyond the 2 KB: not the CPU's $0800
  Place(0x07FE, {0x4C, 0x34});  // JMP $1234, its high byte at $0800 = $0000
  SetCpu(0x07FE);
  Step();
  EXPECT_EQ(Cpu().PC, 0x1234);
  Prg(0xFFFE) = 0x4C;  // JMP $1256, its high byte at $0000
  Prg(0xFFFF) = 0x56;
  SetCpu(0xFFFE);
  Step();
  EXPECT_EQ(Cpu().PC, 0x1256);
}

TEST(Addressing, AbsoluteIndexedWrapsAt10000) {
  fixture::InsertCartridge();
  nes::WorkRam[0x0005] = 0x42;
  Place(Code, {0xBD, 0xFF, 0xFF});  // LDA $FFFF,X with X = 6 reads $0005
  SetCpu(Code, 0x20, 0, 6);
  Step();
  EXPECT_EQ(Cpu().A, 0x42);
}

TEST(Addressing, ZeroPageYWrapsForLdxAndStx) {
  fixture::InsertCartridge();
  nes::WorkRam[0x02] = 0x81;
  Place(Code, {0xB6, 0xF0, 0x96, 0xF1});  // LDX $F0,Y ; STX $F1,Y with Y = $12
  SetCpu(Code, 0x20, 0, 0, 0x12);
  Step(2);
  EXPECT_EQ(Cpu().X, 0x81);
  EXPECT_EQ(Cpu().P & 0x82, 0x80);
  EXPECT_EQ(nes::WorkRam[0x03], 0x81);
}

struct CycleCase {
  std::string Name;
  std::vector<uint8_t> Bytes;
  uint8_t P;
  uint8_t X;
  uint8_t Y;
  int Cycles;
  uint16_t NextPc;  // relative to the start of the code
};

void PrintTo(const CycleCase& c, std::ostream* os) { *os << c.Name; }

class CycleCost : public ::testing::TestWithParam<CycleCase> {};

TEST_P(CycleCost, ChargesTheTableCostAndOneForATakenBranch) {
  const CycleCase& c = GetParam();
  fixture::InsertCartridge();
  // The code lies in PRG-ROM just before a page end, so that branches and
  // indexed addresses can cross pages.
  uint16_t at = 0x80F0;
  for (size_t i = 0; i < c.Bytes.size(); ++i) Prg(static_cast<uint16_t>(at + i)) = c.Bytes[i];
  SetCpu(at, c.P, 0, c.X, c.Y);
  EXPECT_EQ(Step(), c.Cycles);
  EXPECT_EQ(Cpu().PC, static_cast<uint16_t>(at + c.NextPc));
}

INSTANTIATE_TEST_SUITE_P(
    Table, CycleCost,
    ::testing::Values(
        CycleCase{"LdaAbsX", {0xBD, 0x10, 0x03}, 0x20, 0x01, 0, 4, 3},
        CycleCase{"LdaAbsXCrossingAPage", {0xBD, 0xFF, 0x03}, 0x20, 0x01, 0, 4, 3},
        CycleCase{"LdaAbsYCrossingAPage", {0xB9, 0xFF, 0x03}, 0x20, 0, 0x01, 4, 3},
        CycleCase{"LdxAbsYCrossingAPage", {0xBE, 0xFF, 0x03}, 0x20, 0, 0x01, 4, 3},
        CycleCase{"LdyAbsXCrossingAPage", {0xBC, 0xFF, 0x03}, 0x20, 0x01, 0, 4, 3},
        CycleCase{"LdaIndYCrossingAPage", {0xB1, 0x40}, 0x20, 0, 0xFF, 5, 2},
        CycleCase{"OraAbsXNoCrossing", {0x1D, 0x10, 0x03}, 0x20, 0x01, 0, 5, 3},
        CycleCase{"OraAbsXCrossingAPage", {0x1D, 0xFF, 0x03}, 0x20, 0x01, 0, 5, 3},
        CycleCase{"AndAbsX", {0x3D, 0x10, 0x03}, 0x20, 0, 0, 5, 3},
        CycleCase{"EorAbsX", {0x5D, 0x10, 0x03}, 0x20, 0, 0, 5, 3},
        CycleCase{"AdcAbsX", {0x7D, 0x10, 0x03}, 0x20, 0, 0, 5, 3},
        CycleCase{"CmpAbsX", {0xDD, 0x10, 0x03}, 0x20, 0, 0, 5, 3},
        CycleCase{"SbcAbsX", {0xFD, 0x10, 0x03}, 0x20, 0, 0, 5, 3},
        CycleCase{"OraAbsYCrossingAPage", {0x19, 0xFF, 0x03}, 0x20, 0, 0x01, 4, 3},
        CycleCase{"StaAbsX", {0x9D, 0x10, 0x03}, 0x20, 0, 0, 5, 3},
        CycleCase{"IncAbsX", {0xFE, 0x10, 0x03}, 0x20, 0, 0, 7, 3},
        CycleCase{"BneTaken", {0xD0, 0x02}, 0x20, 0, 0, 3, 4},
        CycleCase{"BneTakenToAnotherPage", {0xD0, 0x20}, 0x20, 0, 0, 3, 0x22},
        CycleCase{"BneTakenBackwards", {0xD0, 0xFC}, 0x20, 0, 0, 3, static_cast<uint16_t>(-2)},
        CycleCase{"BneNotTaken", {0xD0, 0x20}, 0x22, 0, 0, 2, 2},
        CycleCase{"BeqNotTaken", {0xF0, 0x20}, 0x20, 0, 0, 2, 2},
        CycleCase{"BplTaken", {0x10, 0x20}, 0x20, 0, 0, 3, 0x22},
        CycleCase{"BmiTaken", {0x30, 0x02}, 0xA0, 0, 0, 3, 4},
        CycleCase{"BvcTaken", {0x50, 0x02}, 0x20, 0, 0, 3, 4},
        CycleCase{"BvsNotTaken", {0x70, 0x02}, 0x20, 0, 0, 2, 2},
        CycleCase{"BccTaken", {0x90, 0x02}, 0x20, 0, 0, 3, 4},
        CycleCase{"BcsTaken", {0xB0, 0x02}, 0x21, 0, 0, 3, 4},
        CycleCase{"JmpIndirect", {0x6C, 0x00, 0x03}, 0x20, 0, 0, 5, static_cast<uint16_t>(0x0000 - 0x80F0)},
        CycleCase{"Jsr", {0x20, 0x00, 0x90}, 0x20, 0, 0, 6, static_cast<uint16_t>(0x9000 - 0x80F0)},
        CycleCase{"Brk", {0x00}, 0x20, 0, 0, 7, static_cast<uint16_t>(0xEAEA - 0x80F0)},
        CycleCase{"Php", {0x08}, 0x20, 0, 0, 3, 1},
        CycleCase{"Pla", {0x68}, 0x20, 0, 0, 4, 1},
        CycleCase{"Nop", {0xEA}, 0x20, 0, 0, 2, 1},
        CycleCase{"Undefined02", {0x02, 0xA9}, 0x20, 0, 0, 2, 1},
        CycleCase{"UndefinedFF", {0xFF, 0xA9}, 0x20, 0, 0, 7, 1},
        CycleCase{"Undefined80", {0x80, 0xA9}, 0x20, 0, 0, 2, 1},
        CycleCase{"Undefined03", {0x03, 0xA9}, 0x20, 0, 0, 8, 1},
        CycleCase{"Undefined04", {0x04, 0xA9}, 0x20, 0, 0, 3, 1},
        CycleCase{"Undefined0C", {0x0C, 0xA9, 0xA9}, 0x20, 0, 0, 4, 1},
        CycleCase{"Undefined9C", {0x9C, 0xA9, 0xA9}, 0x20, 0, 0, 5, 1},
        CycleCase{"Undefined9E", {0x9E, 0xA9, 0xA9}, 0x20, 0, 0, 5, 1},
        CycleCase{"UndefinedEB", {0xEB, 0xA9}, 0x20, 0, 0, 2, 1}),
    [](const ::testing::TestParamInfo<CycleCase>& info) { return info.param.Name; });

// Every opcode, run once from work RAM with its operands pointing at work
// RAM, is charged its cost and nothing more; a branch is run where it is
// not taken (a taken one costs one more, above).
TEST(CycleCost, EveryOpcodeIsChargedItsCost) {
  fixture::InsertCartridge();
  struct NotTaken {
    int Opcode;
    uint8_t P;
  };
  const NotTaken branches[] = {{0x10, 0xA0}, {0x30, 0x20}, {0x50, 0x60}, {0x70, 0x20},
                               {0x90, 0x21}, {0xB0, 0x20}, {0xD0, 0x22}, {0xF0, 0x20}};
  for (int op = 0; op < 256; ++op) {
    uint8_t p = 0x20;
    for (const NotTaken& b : branches) {
      if (b.Opcode == op) p = b.P;
    }
    Place(Code, {static_cast<uint8_t>(op), 0x10, 0x03});
    nes::WorkRam[0x10] = 0x00;  // (zp,X) and (zp),Y point at $0400
    nes::WorkRam[0x11] = 0x04;
    SetCpu(Code, p);
    EXPECT_EQ(Step(), Cost(op)) << "opcode $" << std::hex << op;
  }
}

TEST(Stack, PhpPushesPAsItIs) {
  fixture::InsertCartridge();
  for (uint8_t p : {0xE3, 0x20, 0x30, 0xFF}) {
    Place(Code, {0x08});
    SetCpu(Code, p, 0, 0, 0, 0xFD);
    Step();
    EXPECT_EQ(nes::WorkRam[0x1FD], p) << "P " << int(p);
    EXPECT_EQ(Cpu().S, 0xFC);
    EXPECT_EQ(Cpu().P, p);
  }
}

struct PullCase {
  uint8_t Pulled;
  uint8_t P;
};

void PrintTo(const PullCase& c, std::ostream* os) { *os << "pulled $" << std::hex << std::uppercase << int(c.Pulled); }

class Plp : public ::testing::TestWithParam<PullCase> {};

TEST_P(Plp, SetsBit5AndKeepsThePulledB) {
  fixture::InsertCartridge();
  nes::WorkRam[0x1FE] = GetParam().Pulled;
  Place(Code, {0x28});
  SetCpu(Code, 0xC3, 0, 0, 0, 0xFD);
  Step();
  EXPECT_EQ(Cpu().P, GetParam().P);
  EXPECT_EQ(Cpu().S, 0xFE);
}

INSTANTIATE_TEST_SUITE_P(Values, Plp,
                         ::testing::Values(PullCase{0x00, 0x20}, PullCase{0xFF, 0xFF}, PullCase{0x10, 0x30},
                                           PullCase{0xCF, 0xEF}));

TEST(Stack, RtiPullsPThenPcWithoutAddingOne) {
  fixture::InsertCartridge();
  nes::WorkRam[0x1FE] = 0x18;  // P: D and B, bit 5 clear
  nes::WorkRam[0x1FF] = 0x34;
  nes::WorkRam[0x100] = 0x12;  // S wraps from $FF to $00
  Place(Code, {0x40});
  SetCpu(Code, 0x24, 0, 0, 0, 0xFD);
  Step();
  EXPECT_EQ(Cpu().P, 0x38);
  EXPECT_EQ(Cpu().PC, 0x1234);
  EXPECT_EQ(Cpu().S, 0x00);
}

TEST(Stack, RtsWithSFFPullsFrom0100And0101) {
  fixture::InsertCartridge();
  nes::WorkRam[0x100] = 0x33;
  nes::WorkRam[0x101] = 0x12;
  nes::WorkRam[0x000] = 0x99;
  Place(Code, {0x60});
  SetCpu(Code, 0x20, 0, 0, 0, 0xFF);
  Step();
  EXPECT_EQ(Cpu().PC, 0x1234);
  EXPECT_EQ(Cpu().S, 0x01);
}

TEST(Stack, JsrPushesTheAddressOfItsLastByteAndRtsReturnsAfterIt) {
  fixture::InsertCartridge();
  Place(Code, {0x20, 0x00, 0x04});  // JSR $0400
  Place(0x0400, {0x60});            // RTS
  SetCpu(Code, 0x20, 0, 0, 0, 0xFF);
  Step();
  EXPECT_EQ(Cpu().PC, 0x0400);
  EXPECT_EQ(nes::WorkRam[0x1FF], 0x03);
  EXPECT_EQ(nes::WorkRam[0x1FE], 0x02);
  EXPECT_EQ(Cpu().S, 0xFD);
  Step();
  EXPECT_EQ(Cpu().PC, Code + 3);
  EXPECT_EQ(Cpu().S, 0xFF);
}

TEST(Stack, PushesWrapFrom00ToFF) {
  fixture::InsertCartridge();
  Place(Code, {0x48, 0x48});  // PHA ; PHA
  SetCpu(Code, 0x20, 0x6B, 0, 0, 0x00);
  Step(2);
  EXPECT_EQ(nes::WorkRam[0x100], 0x6B);
  EXPECT_EQ(nes::WorkRam[0x1FF], 0x6B);
  EXPECT_EQ(Cpu().S, 0xFE);
}

TEST(Stack, BrkSkipsABytePushesPWithBAndEntersTheVector) {
  fixture::InsertCartridge();
  fixture::SetVector(0xFFFE, 0x9876);
  Prg(0x8000) = 0x00;
  SetCpu(0x8000, 0xEB, 0, 0, 0, 0xFF);  // D set, I clear, B clear
  EXPECT_EQ(Step(), 7);
  EXPECT_EQ(nes::WorkRam[0x1FF], 0x80);
  EXPECT_EQ(nes::WorkRam[0x1FE], 0x02);
  EXPECT_EQ(nes::WorkRam[0x1FD], 0xFB);
  EXPECT_EQ(Cpu().S, 0xFC);
  EXPECT_EQ(Cpu().P, 0xE7);  // I set, D cleared, B unchanged in P
  EXPECT_EQ(Cpu().PC, 0x9876);
}

struct TsxCase {
  uint8_t S;
  uint8_t P;
  uint8_t After;
};

void PrintTo(const TsxCase& c, std::ostream* os) { *os << "S $" << std::hex << std::uppercase << int(c.S); }

class Tsx : public ::testing::TestWithParam<TsxCase> {};

TEST_P(Tsx, SetsNAndZFromS) {
  fixture::InsertCartridge();
  Place(Code, {0xBA});
  SetCpu(Code, GetParam().P, 0, 0x55, 0, GetParam().S);
  Step();
  EXPECT_EQ(Cpu().X, GetParam().S);
  EXPECT_EQ(Cpu().P, GetParam().After);
}

INSTANTIATE_TEST_SUITE_P(Values, Tsx,
                         ::testing::Values(TsxCase{0x80, 0x22, 0xA0}, TsxCase{0x00, 0xA0, 0x22},
                                           TsxCase{0x7F, 0xEF, 0x6D}));

TEST(Transfer, TxsSetsNoFlag) {
  fixture::InsertCartridge();
  Place(Code, {0x9A});
  SetCpu(Code, 0x22, 0, 0x80, 0, 0xFD);
  Step();
  EXPECT_EQ(Cpu().S, 0x80);
  EXPECT_EQ(Cpu().P, 0x22);
}

struct ArithmeticCase {
  uint8_t Opcode;  // ADC # or SBC #
  uint8_t A;
  uint8_t M;
  uint8_t P;
  uint8_t Result;
  uint8_t After;
};

void PrintTo(const ArithmeticCase& c, std::ostream* os) {
  *os << std::hex << std::uppercase << (c.Opcode == 0x69 ? "ADC" : "SBC") << " A $" << int(c.A) << " M $" << int(c.M)
      << " P $" << int(c.P);
}

class Arithmetic : public ::testing::TestWithParam<ArithmeticCase> {};

TEST_P(Arithmetic, GivesTheResultAndFlags) {
  const ArithmeticCase& c = GetParam();
  fixture::InsertCartridge();
  Place(Code, {c.Opcode, c.M});
  SetCpu(Code, c.P, c.A);
  Step();
  EXPECT_EQ(Cpu().A, c.Result);
  EXPECT_EQ(Cpu().P, c.After);
}

INSTANTIATE_TEST_SUITE_P(
    Decimal, Arithmetic,
    ::testing::Values(
        // Decimal ADC: only C changes; N, V and Z keep whatever they were.
        ArithmeticCase{0x69, 0x09, 0x09, 0x28, 0x18, 0x28}, ArithmeticCase{0x69, 0x99, 0x01, 0x28, 0x00, 0x29},
        ArithmeticCase{0x69, 0x58, 0x46, 0x29, 0x05, 0x29}, ArithmeticCase{0x69, 0x09, 0x09, 0xEA, 0x18, 0xEA},
        ArithmeticCase{0x69, 0x99, 0x01, 0xEA, 0x00, 0xEB}, ArithmeticCase{0x69, 0x12, 0x34, 0x29, 0x47, 0x28},
        ArithmeticCase{0x69, 0x50, 0x50, 0x28, 0x00, 0x29},
        // Decimal SBC.
        ArithmeticCase{0xE9, 0x10, 0x01, 0x29, 0x09, 0x29}, ArithmeticCase{0xE9, 0x00, 0x01, 0x29, 0x99, 0x28},
        ArithmeticCase{0xE9, 0x46, 0x12, 0x29, 0x34, 0x29}, ArithmeticCase{0xE9, 0x00, 0x01, 0xEB, 0x99, 0xEA},
        ArithmeticCase{0xE9, 0x46, 0x12, 0xC8, 0x33, 0xC9}, ArithmeticCase{0xE9, 0x20, 0x20, 0x29, 0x00, 0x29}));

INSTANTIATE_TEST_SUITE_P(
    Binary, Arithmetic,
    ::testing::Values(ArithmeticCase{0x69, 0x50, 0x50, 0x20, 0xA0, 0xE0},  // signed overflow
                      ArithmeticCase{0x69, 0xFF, 0x01, 0x20, 0x00, 0x23}, ArithmeticCase{0x69, 0x7F, 0x00, 0x21, 0x80, 0xE0},
                      ArithmeticCase{0xE9, 0x50, 0xB0, 0x21, 0xA0, 0xE0},  // signed overflow
                      ArithmeticCase{0xE9, 0x00, 0x01, 0x21, 0xFF, 0xA0}, ArithmeticCase{0xE9, 0x05, 0x05, 0x20, 0xFF, 0xA0},
                      ArithmeticCase{0xE9, 0x05, 0x05, 0x21, 0x00, 0x23}));

TEST(Compare, SetsCarryZeroAndNegativeAndLeavesV) {
  fixture::InsertCartridge();
  struct Case {
    uint8_t Opcode, Reg, M, P, After;
  } cases[] = {
      {0xC9, 0x10, 0x10, 0x60, 0x63}, {0xC9, 0x10, 0x20, 0x61, 0xE0}, {0xC9, 0x20, 0x10, 0x40, 0x41},
      {0xE0, 0x00, 0xFF, 0x20, 0x20}, {0xC0, 0xFF, 0x00, 0x20, 0xA1},
  };
  for (const Case& c : cases) {
    Place(Code, {c.Opcode, c.M});
    SetCpu(Code, c.P, c.Reg, c.Reg, c.Reg);
    Step();
    EXPECT_EQ(Cpu().P, c.After) << "opcode " << int(c.Opcode) << " reg " << int(c.Reg) << " m " << int(c.M);
  }
}


TEST(UndefinedOpcodes, AreOneByteNoOpsThatTouchNothing) {
  fixture::InsertCartridge();
  ASSERT_EQ(fixture::Documented().size(), 151u);
  int undefined = 0;
  for (int op = 0; op < 256; ++op) {
    if (fixture::Documented().count(op)) continue;
    ++undefined;
    // Operand bytes that would address the picture status, the VRAM data
    // port and the mapper if the opcode used them.
    Place(Code, {static_cast<uint8_t>(op), 0x02, 0x20, 0x07, 0x20});
    for (int i = 0; i < 0x100; ++i) nes::WorkRam[i] = static_cast<uint8_t>(i);
    std::vector<uint8_t> ram(nes::WorkRam, nes::WorkRam + 0x800);
    std::vector<uint8_t> saveRam(nes::SaveRam, nes::SaveRam + 0x2000);
    nes_ppu::PpuRegisters[2] = 0xC0;
    nes_ppu::VramAddress = 0x0123;
    nes_ppu::VramFirstRead = 0;
    fixture::InstallRecordingMapper();
    SetCpu(Code, 0xE5, 0x02, 0x20, 0x07, 0x80);
    int cycles = Step();
    EXPECT_EQ(cycles, Cost(op)) << "opcode " << op;
    EXPECT_EQ(Cpu().PC, Code + 1) << "opcode " << op;
    EXPECT_EQ(Cpu().A, 0x02) << "opcode " << op;
    EXPECT_EQ(Cpu().X, 0x20) << "opcode " << op;
    EXPECT_EQ(Cpu().Y, 0x07) << "opcode " << op;
    EXPECT_EQ(Cpu().S, 0x80) << "opcode " << op;
    EXPECT_EQ(Cpu().P, 0xE5) << "opcode " << op;
    EXPECT_EQ(std::vector<uint8_t>(nes::WorkRam, nes::WorkRam + 0x800), ram) << "opcode " << op;
    EXPECT_EQ(std::vector<uint8_t>(nes::SaveRam, nes::SaveRam + 0x2000), saveRam) << "opcode " << op;
    EXPECT_EQ(nes_ppu::PpuRegisters[2], 0xC0) << "opcode " << op;
    EXPECT_EQ(nes_ppu::VramAddress, 0x0123) << "opcode " << op;
    EXPECT_TRUE(fixture::MapperCalls().empty()) << "opcode " << op;
  }
  EXPECT_EQ(undefined, 105);
}

TEST(BusAccess, ReadModifyWriteReadsOnceAndWritesOnce) {
  fixture::InsertCartridge();
  // $2007 moves the VRAM address on every access: one read and one write
  // advance it by two and store the read value plus one at the second
  // address.
  nes::ChrWindows[0] = nes::VideoMemory;  // pattern bytes straight from video memory
  nes::VideoMemory[0x0100] = 0x41;
  nes::VideoMemory[0x0101] = 0x00;
  nes_ppu::VramAddress = 0x0100;
  nes_ppu::VramFirstRead = 0;
  Place(Code, {0xEE, 0x07, 0x20});  // INC $2007
  SetCpu(Code);
  Step();
  EXPECT_EQ(nes_ppu::VramAddress, 0x0102);
  EXPECT_EQ(nes::VideoMemory[0x0101], 0x42);
}

TEST(BusAccess, IncOfPictureStatusReadsItThroughTheDecodedRead) {
  fixture::InsertCartridge();
  nes_ppu::PpuRegisters[2] = 0xC0;
  Place(Code, {0xEE, 0x02, 0x20, 0xAD, 0x02, 0x20});  // INC $2002 ; LDA $2002
  SetCpu(Code);
  Step();
  EXPECT_EQ(nes_ppu::PpuRegisters[2] & 0xC0, 0);
  EXPECT_EQ(Cpu().P & 0x82, 0x80);  // N and Z from $C0 + 1
  Step();
  EXPECT_EQ(Cpu().A & 0xC0, 0);
}

struct ModifyCase {
  uint8_t Opcode;
  uint8_t Old;
  uint8_t CarryIn;
  uint8_t Written;
};

void PrintTo(const ModifyCase& c, std::ostream* os) {
  *os << "opcode $" << std::hex << std::uppercase << int(c.Opcode) << " on $" << int(c.Old);
}

class ModifyOnPrg : public ::testing::TestWithParam<ModifyCase> {};

TEST_P(ModifyOnPrg, WritesTheNewValueOnceToTheMapper) {
  const ModifyCase& c = GetParam();
  fixture::InsertCartridge();
  fixture::InstallRecordingMapper();
  Prg(0x8123) = c.Old;
  Place(Code, {c.Opcode, 0x23, 0x81});
  SetCpu(Code, static_cast<uint8_t>(0x20 | c.CarryIn));
  Step();
  ASSERT_EQ(fixture::MapperCalls().size(), 1u);
  EXPECT_EQ(fixture::MapperCalls()[0].Address, 0x8123);
  EXPECT_EQ(fixture::MapperCalls()[0].Value, c.Written);
  EXPECT_EQ(Prg(0x8123), c.Old);  // PRG memory itself is never written
}

INSTANTIATE_TEST_SUITE_P(Table, ModifyOnPrg,
                         ::testing::Values(ModifyCase{0xEE, 0x7F, 0, 0x80}, ModifyCase{0xCE, 0x00, 0, 0xFF},
                                           ModifyCase{0x0E, 0x81, 0, 0x02}, ModifyCase{0x4E, 0x81, 0, 0x40},
                                           ModifyCase{0x2E, 0x81, 1, 0x03}, ModifyCase{0x6E, 0x81, 1, 0xC0}));

TEST(BusAccess, StackPullsUseTheProgramStreamAndPushesTheDecodedWrite) {
  // Pulls never reach I/O, so a stack in page 1 behaves like RAM; pushes
  // write through the decoded write, mirrors included.
  fixture::InsertCartridge();
  nes::WorkRam[0x1FE] = 0x5C;
  Place(Code, {0x68, 0x48});  // PLA ; PHA
  SetCpu(Code, 0x20, 0, 0, 0, 0xFD);
  Step(2);
  EXPECT_EQ(Cpu().A, 0x5C);
  EXPECT_EQ(nes::WorkRam[0x1FE], 0x5C);
  EXPECT_EQ(Cpu().S, 0xFD);
}
