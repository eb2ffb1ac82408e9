// The run loop's cycle budget, reset and interrupt entry.
#include <gtest/gtest.h>

#include <map>

#include "fixtures/console.h"
#include "nes_ppu/ppu.h"
#include "nes_ppu/sequencer.h"
#include "nes_ppu/state.h"
#include "Vc6502/state.h"

using fixture::Cpu;
using fixture::Prg;

namespace {

// Records, for every instruction, the scanline it ran in and the budget it
// started with; stops after `Limit` instructions.
struct SliceLog {
  // The default of 0 makes the observer refuse the very first instruction, so each test has to set
  // it before running.
  uint64_t Limit = 0;
  std::map<int, int> PerLine;  // scanline -> instructions run in it
  std::vector<int32_t> Budgets;
  std::vector<uint16_t> Pcs;
  std::vector<int> Lines;
};

// The loop calls this before each instruction, so the logged budget does not yet include that
// instruction's cost. The limit is tested before anything is recorded: a refused call leaves no
// entry, and the log holds at most `Limit` of them.
bool LogSlice(const Vc6502::CpuRegisters& cpu, void* context) {
  auto* log = static_cast<SliceLog*>(context);
  if (log->Budgets.size() >= log->Limit) return false;
  ++log->PerLine[nes_ppu::Scanline];
  log->Budgets.push_back(cpu.CycleBudget);
  log->Pcs.push_back(cpu.PC);
  log->Lines.push_back(nes_ppu::Scanline);
  return true;
}

}  // namespace

TEST(RunLoop, TwoCycleInstructionsRunFiftyPerSliceOfOneHundred) {
  fixture::InsertCartridge();
  fixture::SetCpu(0x8000);
  Cpu().CycleBudget = Cpu().CyclesPerLine;
  nes_ppu::Scanline = 10;
  SliceLog log;
  // Five whole slices of 100 / 2 = 50 NOPs. The call that would open a sixth scanline is refused
  // unlogged, which keeps PerLine at five entries.
  log.Limit = 50 * 5;
  Vc6502::CpuRunObserved(Cpu(), LogSlice, &log);
  ASSERT_EQ(log.PerLine.size(), 5u);
  for (const auto& [line, count] : log.PerLine) EXPECT_EQ(count, 50) << "scanline " << line;
  EXPECT_EQ(log.PerLine.begin()->first, 10);
}

TEST(RunLoop, OverspentCyclesAreDroppedAtTheEndOfASlice) {
  fixture::InsertCartridge();
  // One cycle left, then a 7-cycle instruction (the undefined $FF): the
  // slice ends at -6 and the next one still gets the full 100 cycles.
  fixture::Place(0x8000, {0xFF});
  fixture::SetCpu(0x8000);
  Cpu().CycleBudget = 1;
  nes_ppu::Scanline = 10;
  SliceLog log;
  log.Limit = 1 + 50 + 1;
  Vc6502::CpuRunObserved(Cpu(), LogSlice, &log);
  ASSERT_EQ(log.Budgets.size(), 52u);
  EXPECT_EQ(log.Budgets[1], 100);
  EXPECT_EQ(log.Lines[1], 11);
  EXPECT_EQ(log.PerLine[11], 50);  // 50 NOPs fill the new slice exactly
  EXPECT_EQ(log.Lines[51], 12);
}

TEST(RunLoop, SliceLengthFollowsCyclesPerLine) {
  fixture::InsertCartridge();
  fixture::SetCpu(0x8000);
  Cpu().CyclesPerLine = 250;
  Cpu().CycleBudget = 250;
  nes_ppu::Scanline = 10;
  SliceLog log;
  log.Limit = 125 * 3;
  Vc6502::CpuRunObserved(Cpu(), LogSlice, &log);
  for (const auto& [line, count] : log.PerLine) EXPECT_EQ(count, 125) << "scanline " << line;
}

TEST(RunLoop, NmiAtLine240LeavesCyclesPerLineMinusSeven) {
  fixture::InsertCartridge();
  fixture::SetVector(0xFFFA, 0x9000);
  fixture::SetCpu(0x8000, 0xFB);
  Cpu().CycleBudget = 2;  // one NOP ends the slice
  nes_ppu::Scanline = 239;
  nes_ppu::PpuRegisters[0] = 0x80;  // NMI at vertical blank
  SliceLog log;
  log.Limit = 2;
  Vc6502::CpuRunObserved(Cpu(), LogSlice, &log);
  ASSERT_EQ(log.Pcs.size(), 2u);
  EXPECT_EQ(log.Pcs[1], 0x9000);
  EXPECT_EQ(log.Lines[1], 240);
  EXPECT_EQ(log.Budgets[1], 100 - 7);
  // Return address $8001 and P with B cleared; D cleared, I unchanged.
  EXPECT_EQ(nes::WorkRam[0x1FD], 0x80);
  EXPECT_EQ(nes::WorkRam[0x1FC], 0x01);
  // $FB without B ($10) is $EB. D is still set in the pushed copy, because it is cleared only in
  // the live register.
  EXPECT_EQ(nes::WorkRam[0x1FB], 0xEB);
  EXPECT_EQ(Cpu().S, 0xFA);
}

TEST(RunLoop, NoNmiWhenDisabled) {
  fixture::InsertCartridge();
  fixture::SetVector(0xFFFA, 0x9000);
  fixture::SetCpu(0x8000);
  Cpu().CycleBudget = 2;
  nes_ppu::Scanline = 239;
  nes_ppu::PpuRegisters[0] = 0x00;
  SliceLog log;
  log.Limit = 2;
  Vc6502::CpuRunObserved(Cpu(), LogSlice, &log);
  // Same set-up as the test above but for bit 7 of the first picture register: execution just goes
  // on to the next NOP, with no cycles charged.
  EXPECT_EQ(log.Pcs[1], 0x8001);
  EXPECT_EQ(log.Budgets[1], 100);
}

struct InterruptCase {
  uint8_t Code;
  uint8_t P;
  uint8_t Pushed;
  uint8_t After;
  uint16_t Vector;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// InterruptCase; otherwise failures show the parameter as raw bytes.
void PrintTo(const InterruptCase& c, std::ostream* os) {
  *os << "code " << int(c.Code) << " from P $" << std::hex << std::uppercase << int(c.P);
}

class InterruptEntry : public ::testing::TestWithParam<InterruptCase> {};

TEST_P(InterruptEntry, PushesPcAndPWithoutBAndLoadsTheVector) {
  const InterruptCase& c = GetParam();
  fixture::InsertCartridge();
  // Both vectors are set, and differ, so that a code going through the wrong one shows up in PC.
  fixture::SetVector(0xFFFA, 0x9ABC);
  fixture::SetVector(0xFFFE, 0xA123);
  fixture::SetCpu(0x1234, c.P, 0x11, 0x22, 0x33, 0xFF);
  Cpu().CycleBudget = 50;
  Vc6502::CpuInterrupt(Cpu(), c.Code);
  EXPECT_EQ(nes::WorkRam[0x1FF], 0x12);
  EXPECT_EQ(nes::WorkRam[0x1FE], 0x34);
  EXPECT_EQ(nes::WorkRam[0x1FD], c.Pushed);
  EXPECT_EQ(Cpu().S, 0xFC);
  EXPECT_EQ(Cpu().P, c.After);
  EXPECT_EQ(Cpu().PC, c.Vector);
  EXPECT_EQ(Cpu().CycleBudget, 43);
  EXPECT_EQ(Cpu().A, 0x11);
  EXPECT_EQ(Cpu().X, 0x22);
  EXPECT_EQ(Cpu().Y, 0x33);
}

INSTANTIATE_TEST_SUITE_P(Codes, InterruptEntry,
                         ::testing::Values(InterruptCase{2, 0xFB, 0xEB, 0xF3, 0x9ABC},  // NMI: D cleared, I kept
                                           InterruptCase{2, 0x3C, 0x2C, 0x34, 0x9ABC},  // NMI while I is set
                                           InterruptCase{1, 0xFB, 0xEB, 0xF7, 0xA123},  // IRQ: I set, D cleared
                                           InterruptCase{1, 0x20, 0x20, 0x24, 0xA123}));

TEST(Interrupt, IrqWhileIDisabledIsDroppedAndNotTakenLater) {
  fixture::InsertCartridge();
  fixture::SetVector(0xFFFE, 0x9000);
  // CLI, then NOPs.
  fixture::Place(0x8000, {0x58});
  fixture::SetCpu(0x8000, 0x24, 0, 0, 0, 0xFD);
  Cpu().CycleBudget = 60;
  std::vector<uint8_t> before(nes::WorkRam, nes::WorkRam + 0x800);
  Vc6502::CpuInterrupt(Cpu(), Vc6502::IntIrq);
  EXPECT_EQ(Cpu().PC, 0x8000);
  EXPECT_EQ(Cpu().S, 0xFD);
  EXPECT_EQ(Cpu().P, 0x24);
  EXPECT_EQ(Cpu().CycleBudget, 60);
  EXPECT_EQ(std::vector<uint8_t>(nes::WorkRam, nes::WorkRam + 0x800), before);
  // With I cleared, several slices pass and the request never comes back.
  nes_ppu::Scanline = 10;
  SliceLog log;
  log.Limit = 300;
  Vc6502::CpuRunObserved(Cpu(), LogSlice, &log);
  EXPECT_EQ(Cpu().P & Vc6502::FlagI, 0);
  for (uint16_t pc : log.Pcs) ASSERT_NE(pc, 0x9000);
  EXPECT_EQ(Cpu().S, 0xFD);
}

TEST(Interrupt, OtherCodesHaveNoEffect) {
  fixture::InsertCartridge();
  fixture::SetCpu(0x1234, 0x20, 0, 0, 0, 0xFF);
  Cpu().CycleBudget = 50;
  for (uint8_t code : {0, 3, 4, 255}) Vc6502::CpuInterrupt(Cpu(), code);
  EXPECT_EQ(Cpu().PC, 0x1234);
  EXPECT_EQ(Cpu().S, 0xFF);
  EXPECT_EQ(Cpu().CycleBudget, 50);
}

TEST(Interrupt, EntryWithS01WrapsTheStackWithinPageOne) {
  fixture::InsertCartridge();
  fixture::SetVector(0xFFFA, 0x9000);
  // The pushes go to $101 and $100, then S wraps from $00 to $FF and P lands at $1FF. B is already
  // clear in $61, so it is stored unchanged.
  fixture::SetCpu(0xBEEF, 0x61, 0, 0, 0, 0x01);
  nes::WorkRam[0x000] = 0x5A;  // zero page is not touched
  nes::WorkRam[0x200] = 0x5A;
  Vc6502::CpuInterrupt(Cpu(), Vc6502::IntNmi);
  EXPECT_EQ(nes::WorkRam[0x101], 0xBE);
  EXPECT_EQ(nes::WorkRam[0x100], 0xEF);
  EXPECT_EQ(nes::WorkRam[0x1FF], 0x61);
  EXPECT_EQ(Cpu().S, 0xFE);
  EXPECT_EQ(nes::WorkRam[0x000], 0x5A);
  EXPECT_EQ(nes::WorkRam[0x200], 0x5A);
}

TEST(CpuReset, SetsItsValuesWhateverTheyWereAndTouchesNoMemory) {
  fixture::InsertCartridge();
  fixture::SetVector(0xFFFC, 0xC123);
  fixture::SetCpu(0x4444, 0xDD, 0x12, 0x34, 0x56, 0x07);
  // An unusual line length shows that reset refills the budget from this field, not from the
  // default of 100, and leaves the field itself alone.
  Cpu().CyclesPerLine = 37;
  Cpu().CycleBudget = -5;
  std::memset(nes::WorkRam, 0x77, 0x800);
  std::vector<uint8_t> before(nes::WorkRam, nes::WorkRam + 0x800);
  Vc6502::CpuReset(Cpu());
  EXPECT_EQ(Cpu().A, 0);
  EXPECT_EQ(Cpu().X, 0);
  EXPECT_EQ(Cpu().Y, 0);
  EXPECT_EQ(Cpu().P, 0x22);
  EXPECT_EQ(Cpu().S, 0xFF);
  EXPECT_EQ(Cpu().PC, 0xC123);
  EXPECT_EQ(Cpu().CycleBudget, 37);
  EXPECT_EQ(Cpu().CyclesPerLine, 37);
  EXPECT_EQ(std::vector<uint8_t>(nes::WorkRam, nes::WorkRam + 0x800), before);
}

TEST(PowerOn, GivesTheStartValues) {
  fixture::SetCpu(0x1234, 0xFF, 1, 2, 3, 4);
  // Power-on does not load the reset vector or fill the budget: PC and CycleBudget stay 0 until
  // CpuReset sets them.
  Vc6502::PowerOn();
  EXPECT_EQ(Cpu().A, 0);
  EXPECT_EQ(Cpu().P, 0);
  EXPECT_EQ(Cpu().S, 0);
  EXPECT_EQ(Cpu().PC, 0);
  EXPECT_EQ(Cpu().CyclesPerLine, 100);
  EXPECT_EQ(Cpu().CycleBudget, 0);
}

TEST(CpuRun, WithRunningClearReturnsAtTheNextLine240) {
  fixture::InsertCartridge();
  fixture::SetCpu(0x8000);
  Cpu().CycleBudget = 100;
  nes_ppu::Scanline = 100;
  nes::Running = 0;
  uint64_t frame = nes_ppu::FrameNumber;
  Vc6502::CpuRun(Cpu());
  EXPECT_EQ(nes_ppu::Scanline, 240);
  EXPECT_EQ(nes_ppu::FrameNumber, frame + 1);
  // 140 slices of 50 NOPs ran from $8000; the budget was refilled.
  EXPECT_EQ(Cpu().PC, 0x8000 + 140 * 50);
  EXPECT_EQ(Cpu().CycleBudget, 100);
  // The depth is back to 0 once the call has returned, so a finished run does not count as one
  // still active.
  EXPECT_EQ(Vc6502::RunDepth, 0);
}

TEST(CpuRun, ResumedLoopStartsWithAFullSliceAndRunsUntilStopped) {
  fixture::InsertCartridge();
  fixture::SetCpu(0x8000);
  Cpu().CycleBudget = 100;
  nes_ppu::Scanline = 230;
  nes::Running = 0;
  Vc6502::CpuRun(Cpu());
  ASSERT_EQ(nes_ppu::Scanline, 240);
  uint16_t pc = Cpu().PC;
  // Running again, still clear: a whole frame (244 slices) until line 240.
  Vc6502::CpuRun(Cpu());
  EXPECT_EQ(nes_ppu::Scanline, 240);
  // A second call that stopped at once because the scanline is already 240 would give 0 here. The
  // cast keeps the difference in 16 bits, as the subtraction itself is done in int.
  EXPECT_EQ(static_cast<uint16_t>(Cpu().PC - pc), 244 * 50);
}
