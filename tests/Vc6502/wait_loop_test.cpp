// Wait loops charged at once: which loops the probe shortens and which it
// must leave alone, each checked against the plain interpreter.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixtures/console.h"
#include "input/joypad.h"
#include "nes_ppu/ppu.h"
#include "nes_ppu/sequencer.h"
#include "Vc6502/wait_loop.h"

using fixture::Cpu;

namespace {

// Everything a loop could change: the registers, the RAM it can store to
// and the I/O state its reads or stores can move.
struct Machine {
  Vc6502::CpuRegisters Registers;
  std::vector<uint8_t> Work, Save;
  uint8_t Ppu[4];
  uint16_t VramAddress;
  uint8_t VramFirstRead, ScrollToggle, PendingX, PendingY;
  uint8_t PadShift[2];
  uint8_t Io[0x18];
  int Scanline;

  static Machine Take() {
    Machine m;
    m.Registers = Cpu();
    m.Work.assign(nes::WorkRam, nes::WorkRam + 2048);
    m.Save.assign(nes::SaveRam, nes::SaveRam + 8192);
    std::memcpy(m.Ppu, nes_ppu::PpuRegisters, 4);
    m.VramAddress = nes_ppu::VramAddress;
    m.VramFirstRead = nes_ppu::VramFirstRead;
    m.ScrollToggle = nes_ppu::ScrollToggle;
    m.PendingX = nes_ppu::PendingScrollX;
    m.PendingY = nes_ppu::PendingScrollY;
    std::memcpy(m.PadShift, input::PadShift, 2);
    std::memcpy(m.Io, nes::IoRegisters, sizeof m.Io);
    m.Scanline = nes_ppu::Scanline;
    return m;
  }
  void Put() const {
    Cpu() = Registers;
    std::memcpy(nes::WorkRam, Work.data(), Work.size());
    std::memcpy(nes::SaveRam, Save.data(), Save.size());
    std::memcpy(nes_ppu::PpuRegisters, Ppu, 4);
    nes_ppu::VramAddress = VramAddress;
    nes_ppu::VramFirstRead = VramFirstRead;
    nes_ppu::ScrollToggle = ScrollToggle;
    nes_ppu::PendingScrollX = PendingX;
    nes_ppu::PendingScrollY = PendingY;
    std::memcpy(input::PadShift, PadShift, 2);
    std::memcpy(nes::IoRegisters, Io, sizeof Io);
    nes_ppu::Scanline = Scanline;
  }
};

std::string Differences(const Machine& a, const Machine& b) {
  std::string out;
  const auto& r = a.Registers;
  const auto& s = b.Registers;
  if (r.A != s.A || r.X != s.X || r.Y != s.Y || r.S != s.S || r.P != s.P || r.PC != s.PC) out += " registers";
  if (r.CycleBudget != s.CycleBudget) {
    out += " budget(" + std::to_string(r.CycleBudget) + " vs " + std::to_string(s.CycleBudget) + ")";
  }
  if (a.Work != b.Work) out += " WorkRam";
  if (a.Save != b.Save) out += " SaveRam";
  if (std::memcmp(a.Ppu, b.Ppu, 4) != 0 || a.VramAddress != b.VramAddress || a.VramFirstRead != b.VramFirstRead ||
      a.ScrollToggle != b.ScrollToggle || a.PendingX != b.PendingX || a.PendingY != b.PendingY) {
    out += " picture registers";
  }
  if (std::memcmp(a.PadShift, b.PadShift, 2) != 0) out += " pads";
  if (std::memcmp(a.Io, b.Io, sizeof a.Io) != 0) out += " IoRegisters";
  if (a.Scanline != b.Scanline) out += " scanline";
  return out;
}

struct LoopCase {
  const char* Name;
  std::vector<uint8_t> Program;  // at $8000; the rest of PRG-ROM is NOP
  uint8_t A, X;
  uint8_t Zp10, Zp13, Zp00;  // work RAM $10, $13 and $00
  uint8_t Status;            // $2002
  uint8_t SoundStatus;       // $4015
  bool Shortened;
};

// Cycle costs in the comments are the machine's: CycleTable, plus one for
// a taken branch.
const LoopCase Cases[] = {
    // Loops whose iteration leaves everything as it was.
    {"LdaZpCmpImmBne", {0xA5, 0x10, 0xC9, 0x01, 0xD0, 0xFA}, 0, 0, 0, 0, 0, 0, 0, true},              // 3+2+3
    {"CmpZpBeq", {0xC5, 0x13, 0xF0, 0xFC}, 7, 0, 0, 7, 0, 0, 0, true},                               // 3+3
    {"BitStatusBplWithTheFlagsClear", {0x2C, 0x02, 0x20, 0x10, 0xFB}, 0, 0, 0, 0, 0, 0x00, 0, true},  // 4+3
    {"BitStatusBvcWithAForwardExit",                                                                  // 3+2+4+3
     {0xE4, 0x00, 0xD0, 0x05, 0x2C, 0x02, 0x20, 0x50, 0xF7}, 0, 4, 0, 0, 4, 0x00, 0, true},
    {"SoundStatusAndBne", {0xAD, 0x15, 0x40, 0x29, 0x01, 0xD0, 0xF9}, 0, 0, 0, 0, 0, 0, 0x01, true},  // 4+2+3
    {"JumpToItself", {0x4C, 0x00, 0x80}, 0, 0, 0, 0, 0, 0, 0, true},                                   // 3
    // A store of the value the byte already holds changes nothing.
    {"StoreOfAnUnchangedValue", {0xA9, 0x05, 0x85, 0x10, 0x4C, 0x00, 0x80}, 0, 0, 5, 0, 0, 0, 0, true},  // 2+3+3
    // Loops that must run instruction by instruction.
    {"IncrementInTheBody", {0xE6, 0x10, 0x4C, 0x00, 0x80}, 0, 0, 0, 0, 0, 0, 0, false},
    {"StoreToAPictureRegister", {0x8D, 0x06, 0x20, 0x4C, 0x00, 0x80}, 0, 0, 0, 0, 0, 0, 0, false},
    {"StoreToASoundRegister", {0x8D, 0x01, 0x40, 0x4C, 0x00, 0x80}, 0, 0, 0, 0, 0, 0, 0, false},
    {"StoreToTheMapper", {0x8D, 0x00, 0x80, 0x4C, 0x00, 0x80}, 0, 0, 0, 0, 0, 0, 0, false},
    {"StatusReadThatClearsVerticalBlank", {0x2C, 0x02, 0x20, 0x30, 0xFB}, 0, 0, 0, 0, 0, 0x80, 0, false},
    {"StatusReadThatClearsTheSpriteZeroFlag", {0x2C, 0x02, 0x20, 0x70, 0xFB}, 0, 0, 0, 0, 0, 0x40, 0, false},
    {"VramDataRead", {0xAD, 0x07, 0x20, 0x4C, 0x00, 0x80}, 0, 0, 0, 0, 0, 0, 0, false},
    {"ChangedRegister", {0xE8, 0xD0, 0xFD}, 0, 0, 0, 0, 0, 0, 0, false},
    {"ExitWithinTheSlice", {0xE8, 0xE0, 0x08, 0xD0, 0xFB}, 0, 0, 0, 0, 0, 0, 0, false},
    {"Push", {0x48, 0x4C, 0x00, 0x80}, 0, 0, 0, 0, 0, 0, 0, false},
};

void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.Name; }

// Budgets at the start of the probe: loop costs divide some of them
// exactly, so that an iteration too many or too few shows.
const int32_t Budgets[] = {100, 96, 97, 84, 90, 12, 250};

void Prepare(const LoopCase& c, int32_t budget) {
  fixture::InsertCartridge();
  for (size_t i = 0; i < c.Program.size(); ++i) fixture::Prg(static_cast<uint16_t>(0x8000 + i)) = c.Program[i];
  fixture::SetCpu(0x8000, 0x20, c.A, c.X);
  Cpu().CyclesPerLine = budget;
  Cpu().CycleBudget = budget;
  nes::WorkRam[0x10] = c.Zp10;
  nes::WorkRam[0x13] = c.Zp13;
  nes::WorkRam[0x00] = c.Zp00;
  nes_ppu::PpuRegisters[2] = c.Status;
  nes::IoRegisters[0x15] = c.SoundStatus;
  // One pass of the plain interpreter round the loop, so that the flags are
  // the ones the loop keeps; then a fresh slice.
  auto& cpu = Cpu();
  for (int n = 0; n < 16; ++n) {
    const uint8_t opcode = nes::CpuFetch(cpu.PC);
    cpu.PC = static_cast<uint16_t>(cpu.PC + 1);
    Vc6502::ExecuteOpcode(cpu, opcode);
    if (cpu.PC == 0x8000) break;
  }
  cpu.CycleBudget = budget;
}

// The plain interpreter from the current machine to the end of the slice:
// the budget it had each time it came back to the start with the registers
// it started with, the last of them first.
int32_t BudgetAtTheLastReturn(int32_t budget) {
  const Vc6502::CpuRegisters start = Cpu();
  int32_t last = budget;
  Vc6502::CpuRegisters& cpu = Cpu();
  while (cpu.CycleBudget > 0) {
    const uint8_t opcode = nes::CpuFetch(cpu.PC);
    cpu.PC = static_cast<uint16_t>(cpu.PC + 1);
    cpu.CycleBudget -= Vc6502::CycleTable[opcode];
    Vc6502::ExecuteOpcode(cpu, opcode);
    if (cpu.CycleBudget > 0 && cpu.PC == start.PC && cpu.A == start.A && cpu.X == start.X && cpu.Y == start.Y &&
        cpu.S == start.S && cpu.P == start.P) {
      last = cpu.CycleBudget;
    }
  }
  return last;
}

class WaitLoop : public testing::TestWithParam<LoopCase> {};

TEST_P(WaitLoop, ProbeChargesTheIterationsBeforeTheLastOrNothing) {
  const LoopCase& c = GetParam();
  int chargedBudgets = 0;
  for (int32_t budget : Budgets) {
    Prepare(c, budget);
    const Machine start = Machine::Take();
    const int32_t expected = BudgetAtTheLastReturn(budget);
    start.Put();

    const bool charged = Vc6502::SkipWaitLoop(Cpu());
    chargedBudgets += charged;
    Machine after = Machine::Take();
    if (c.Shortened && expected < budget) {
      EXPECT_TRUE(charged) << "budget " << budget;
      EXPECT_EQ(Cpu().CycleBudget, expected) << "budget " << budget;
      after.Registers.CycleBudget = budget;
    } else {
      EXPECT_FALSE(charged) << "budget " << budget;
    }
    EXPECT_EQ(Differences(start, after), "") << "budget " << budget << ": the probe left these changed";
  }
  if (c.Shortened) EXPECT_GT(chargedBudgets, 0) << "the loop was never shortened";
}

// Two slices of the threaded loop (the second begins with a probe) against
// the plain interpreter, from scanline 238: the step of line 240 stops both.
TEST_P(WaitLoop, ThreadedLoopEndsItsSlicesAsThePlainInterpreter) {
  const LoopCase& c = GetParam();
  for (int32_t budget : Budgets) {
    Prepare(c, budget);
    nes_ppu::Scanline = 237;
    nes::Running = 0;
    const Machine start = Machine::Take();
    Vc6502::CpuRunObserved(Cpu(), [](const Vc6502::CpuRegisters&, void*) { return true; }, nullptr);
    const Machine plain = Machine::Take();
    start.Put();
    Vc6502::CpuRun(Cpu());
    EXPECT_EQ(Differences(plain, Machine::Take()), "") << "budget " << budget;
  }
}

INSTANTIATE_TEST_SUITE_P(Loops, WaitLoop, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<LoopCase>& info) { return std::string(info.param.Name); });

// A wait loop in the slice at whose end the sprite-0 line raises an NMI:
// the interrupt pushes the PC and flags of the instruction the slice ended
// on, so the shortened slice must end on the same one.
TEST(WaitLoop, InterruptDueAtTheSliceEndFindsTheSameInstruction) {
  for (int32_t budget : Budgets) {
    Prepare(Cases[0], budget);
    fixture::SetVector(0xFFFA, 0x9000);
    fixture::Place(0x9000, {0xE6, 0x20, 0x40});  // INC $20; RTI
    nes_ppu::PpuRegisters[0] = 0x40;               // NMI on the sprite-0 line
    nes_ppu::PpuRegisters[1] = 0x10;               // sprites shown
    nes_ppu::Scanline = 236;
    nes_ppu::SpriteZeroLine = 238;
    nes::Running = 0;
    const Machine start = Machine::Take();
    Vc6502::CpuRunObserved(Cpu(), [](const Vc6502::CpuRegisters&, void*) { return true; }, nullptr);
    const Machine plain = Machine::Take();
    ASSERT_EQ(plain.Work[0x20], 1) << "the NMI handler did not run";
    start.Put();
    Vc6502::CpuRun(Cpu());
    EXPECT_EQ(Differences(plain, Machine::Take()), "") << "budget " << budget;
  }
}

// The pacer probes every slice start while it finds loops, and backs off
// after misses so that busy programs pay for few probes.
TEST(WaitLoopPacer, ProbesEverySliceWhileItFindsAndBacksOffAfterMisses) {
  Prepare(Cases[7], 100);  // INC in the body: never shortened
  Vc6502::WaitLoopPacer pacer;
  std::vector<int> probed;
  for (int slice = 0; slice < 64; ++slice) {
    if (pacer.Delay == 0) probed.push_back(slice);
    pacer.SliceStart(Cpu());
  }
  // Misses wait 1, 3, 7, 15 and then 31 slices before the next probe.
  EXPECT_EQ(probed, (std::vector<int>{0, 2, 6, 14, 30, 62}));
  Prepare(Cases[0], 100);
  pacer = Vc6502::WaitLoopPacer{};
  for (int slice = 0; slice < 10; ++slice) {
    Cpu().CycleBudget = 100;
    EXPECT_EQ(pacer.Delay, 0);
    pacer.SliceStart(Cpu());
  }
}

}  // namespace
