// Wait loops carried out at once: which loops are recorded and replayed and
// which must run instruction by instruction, each checked against the plain
// interpreter, slice by slice and frame by frame.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/console.h"
#include "input/joypad.h"
#include "input/state.h"
#include "nes/bank_windows.h"
#include "nes/io_registers.h"
#include "nes/loader.h"
#include "nes/memory.h"
#include "nes_mmc/mapper.h"
#include "nes_ppu/ppu.h"
#include "nes_ppu/sequencer.h"
#include "nes_ppu/state.h"
#include "platform/window.h"
#include "snd/sound.h"
#include "snd/state.h"
#include "temp_folder.h"
#include "Vc6502/wait_loop.h"

using fixture::Cpu;

namespace {

// The byte that the counting port of WaitLoopPorts counts its reads in (0
// in every other test); it belongs to the machine as a board register would.
uint8_t CountedReads = 0;

// Everything a loop could change: the registers, the RAM it can store to
// and the I/O state its reads or stores can move.
struct Machine {
  Vc6502::CpuRegisters Registers;
  std::vector<uint8_t> Work, Save;
  uint8_t Ppu[4];
  uint16_t VramAddress;
  uint8_t VramFirstRead, ScrollToggle, PendingX, PendingY;
  uint8_t PadShift[2], PadState[2];
  uint8_t Io[0x18];
  uint8_t Lengths[4];
  int LengthDivider;
  int Scanline;
  uint8_t* Windows[8];
  uint8_t Counted;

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
    std::memcpy(m.PadState, input::PadState, 2);
    std::memcpy(m.Io, nes::IoRegisters, sizeof m.Io);
    std::memcpy(m.Lengths, snd::LengthCounters, sizeof m.Lengths);
    m.LengthDivider = snd::LengthDivider;
    m.Scanline = nes_ppu::Scanline;
    std::memcpy(m.Windows, nes::PrgWindows, sizeof m.Windows);
    m.Counted = CountedReads;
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
    std::memcpy(input::PadState, PadState, 2);
    std::memcpy(nes::IoRegisters, Io, sizeof Io);
    std::memcpy(snd::LengthCounters, Lengths, sizeof Lengths);
    snd::LengthDivider = LengthDivider;
    nes_ppu::Scanline = Scanline;
    for (int w = 3; w < 8; ++w) nes::SetPrgWindow(w, Windows[w]);
    CountedReads = Counted;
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
  for (size_t i = 0; i < a.Work.size(); ++i) {
    if (a.Work[i] != b.Work[i]) {
      out += " WorkRam[" + std::to_string(i) + "]";
      break;
    }
  }
  if (a.Save != b.Save) out += " SaveRam";
  if (std::memcmp(a.Ppu, b.Ppu, 4) != 0 || a.VramAddress != b.VramAddress || a.VramFirstRead != b.VramFirstRead ||
      a.ScrollToggle != b.ScrollToggle || a.PendingX != b.PendingX || a.PendingY != b.PendingY) {
    out += " picture registers";
  }
  if (std::memcmp(a.PadShift, b.PadShift, 2) != 0 || std::memcmp(a.PadState, b.PadState, 2) != 0) out += " pads";
  if (std::memcmp(a.Io, b.Io, sizeof a.Io) != 0) out += " IoRegisters";
  if (std::memcmp(a.Lengths, b.Lengths, sizeof a.Lengths) != 0 || a.LengthDivider != b.LengthDivider) {
    out += " length counters";
  }
  if (a.Scanline != b.Scanline) out += " scanline";
  if (std::memcmp(a.Windows, b.Windows, sizeof a.Windows) != 0) out += " PRG windows";
  if (a.Counted != b.Counted) out += " counted reads";
  return out;
}

// The loops. Cycle costs are the machine's: CycleTable, plus one for a
// taken branch. Programs start at $8000; the rest of PRG-ROM is NOP.

// JSR to a pad read (strobe, eight reads of $4016 into $0304), the buttons
// newly down into $0308; waits while none is: 56 instructions, 194 cycles.
const std::vector<uint8_t> PadLoop = {
    0x20, 0x10, 0x80,  // 8000 JSR $8010
    0xAD, 0x08, 0x03,  // 8003 LDA $0308
    0xF0, 0xF8,        // 8006 BEQ $8000
    0xE6, 0x21,        // 8008 INC $21
    0x4C, 0x00, 0x80,  // 800A JMP $8000
    0xEA, 0xEA, 0xEA,  // 800D
    0xA9, 0x01,        // 8010 LDA #1
    0x8D, 0x16, 0x40,  // 8012 STA $4016
    0x4A,              // 8015 LSR A
    0x8D, 0x16, 0x40,  // 8016 STA $4016
    0x6A,              // 8019 ROR A
    0x8D, 0x04, 0x03,  // 801A STA $0304
    0xAD, 0x16, 0x40,  // 801D LDA $4016
    0x29, 0x03,        // 8020 AND #3
    0xC9, 0x01,        // 8022 CMP #1
    0x6E, 0x04, 0x03,  // 8024 ROR $0304
    0x90, 0xF4,        // 8027 BCC $801D
    0xAD, 0x04, 0x03,  // 8029 LDA $0304
    0xA8,              // 802C TAY
    0x4D, 0x07, 0x03,  // 802D EOR $0307
    0x2D, 0x04, 0x03,  // 8030 AND $0304
    0x8D, 0x08, 0x03,  // 8033 STA $0308
    0x8C, 0x07, 0x03,  // 8036 STY $0307
    0x60,              // 8039 RTS
};

// A push and a pull, a delay of X = count and a wait on $10: 16 + 5 x count
// cycles. During the delay the registers are the same whatever $10 holds,
// and the stack byte is dead (written before it is next read).
std::vector<uint8_t> DelayLoop(uint8_t count) {
  return {
      0xA9, 0x00,        // 8000 LDA #0
      0x48,              // 8002 PHA
      0x68,              // 8003 PLA
      0xA2, count,       // 8004 LDX #count
      0xCA,              // 8006 DEX
      0xD0, 0xFD,        // 8007 BNE $8006
      0xA5, 0x10,        // 8009 LDA $10
      0xF0, 0xF3,        // 800B BEQ $8000
      0xE6, 0x20,        // 800D INC $20
      0x4C, 0x00, 0x80,  // 800F JMP $8000
  };
}

// The delay, a push and a pull, and a wait for vertical blank in $2002:
// 115 cycles, 45 instructions.
const std::vector<uint8_t> StatusLoop = {
    0xA2, 0x14,        // 8000 LDX #$14
    0xCA,              // 8002 DEX
    0xD0, 0xFD,        // 8003 BNE $8002
    0x48,              // 8005 PHA
    0x68,              // 8006 PLA
    0x2C, 0x02, 0x20,  // 8007 BIT $2002
    0x10, 0xF4,        // 800A BPL $8000
    0xE6, 0x20,        // 800C INC $20
    0x4C, 0x00, 0x80,  // 800E JMP $8000
};

// Through a pointer in RAM ($0040) and back.
const std::vector<uint8_t> IndirectLoop = {
    0xA2, 0x10,        // 8000 LDX #$10
    0xCA,              // 8002 DEX
    0xD0, 0xFD,        // 8003 BNE $8002
    0x6C, 0x40, 0x00,  // 8005 JMP ($0040) -> $8000
};

struct LoopCase {
  const char* Name;
  std::vector<uint8_t> Program;
  uint8_t A, X;
  uint8_t Zp10, Zp13, Zp00;  // work RAM $10, $13 and $00
  uint8_t Status;            // $2002
  uint8_t SoundStatus;       // $4015
  bool Replayed;
};

const LoopCase Cases[] = {
    // Loops whose iteration leaves everything as it was, shorter than a slice.
    {"LdaZpCmpImmBne", {0xA5, 0x10, 0xC9, 0x01, 0xD0, 0xFA}, 0, 0, 0, 0, 0, 0, 0, true},              // 3+2+3
    {"CmpZpBeq", {0xC5, 0x13, 0xF0, 0xFC}, 7, 0, 0, 7, 0, 0, 0, true},                               // 3+3
    {"BitStatusBplWithTheFlagsClear", {0x2C, 0x02, 0x20, 0x10, 0xFB}, 0, 0, 0, 0, 0, 0x00, 0, true},  // 4+3
    {"BitStatusBvcWithAForwardExit",                                                                  // 3+2+4+3
     {0xE4, 0x00, 0xD0, 0x05, 0x2C, 0x02, 0x20, 0x50, 0xF7}, 0, 4, 0, 0, 4, 0x00, 0, true},
    {"StrobeAndOneButton",  // the strobe restarts the shift position the read moved on
     {0xA9, 0x01, 0x8D, 0x16, 0x40, 0x4A, 0x8D, 0x16, 0x40, 0xAD, 0x16, 0x40, 0x29, 0x01, 0xF0, 0xF0},
     0, 0, 0, 0, 0, 0, 0, true},
    {"SoundStatusAndBne", {0xAD, 0x15, 0x40, 0x29, 0x01, 0xD0, 0xF9}, 0, 0, 0, 0, 0, 0, 0x01, true},  // 4+2+3
    {"JumpToItself", {0x4C, 0x00, 0x80}, 0, 0, 0, 0, 0, 0, 0, true},                                   // 3
    {"StoreOfAnUnchangedValue", {0xA9, 0x05, 0x85, 0x10, 0x4C, 0x00, 0x80}, 0, 0, 5, 0, 0, 0, 0, true},
    // Longer than a slice.
    {"PadReadThroughASubroutine", PadLoop, 0, 0, 0, 0, 0, 0, 0, true},
    {"DelayThenWait", DelayLoop(0x30), 0, 0, 0, 0, 0, 0, 0, true},
    {"DelayPushPullAndStatusWait", StatusLoop, 0, 0, 0, 0, 0, 0x00, 0, true},
    {"DelayAndJumpThroughAPointer", IndirectLoop, 0, 0, 0, 0, 0, 0, 0, true},
    // Loops that must run instruction by instruction.
    {"IncrementInTheBody", {0xE6, 0x10, 0x4C, 0x00, 0x80}, 0, 0, 0, 0, 0, 0, 0, false},
    {"StoreToAPictureRegister", {0x8D, 0x06, 0x20, 0x4C, 0x00, 0x80}, 0, 0, 0, 0, 0, 0, 0, false},
    {"StoreToASoundRegister", {0x8D, 0x01, 0x40, 0x4C, 0x00, 0x80}, 0, 0, 0, 0, 0, 0, 0, false},
    {"StoreToTheMapper", {0x8D, 0x00, 0x80, 0x4C, 0x00, 0x80}, 0, 0, 0, 0, 0, 0, 0, false},
    {"StatusReadThatClearsVerticalBlank", {0x2C, 0x02, 0x20, 0x30, 0xFB}, 0, 0, 0, 0, 0, 0x80, 0, false},
    {"StatusReadThatClearsTheSpriteZeroFlag", {0x2C, 0x02, 0x20, 0x70, 0xFB}, 0, 0, 0, 0, 0, 0x40, 0, false},
    {"LongLoopWhoseStatusReadClearsAFlag", StatusLoop, 0, 0, 0, 0, 0, 0x40, 0, false},
    {"VramDataRead", {0xAD, 0x07, 0x20, 0x4C, 0x00, 0x80}, 0, 0, 0, 0, 0, 0, 0, false},
    {"ChangedRegister", {0xE8, 0xD0, 0xFD}, 0, 0, 0, 0, 0, 0, 0, false},
    {"ExitWithinTheSlice", {0xE8, 0xE0, 0x08, 0xD0, 0xFB}, 0, 0, 0, 0, 0, 0, 0, false},
    {"Push", {0x48, 0x4C, 0x00, 0x80}, 0, 0, 0, 0, 0, 0, 0, false},
    {"LongLoopThatCountsInMemory", {0xA2, 0x30, 0xCA, 0xD0, 0xFD, 0xE6, 0x10, 0x4C, 0x00, 0x80}, 0, 0, 0, 0, 0, 0, 0,
     false},
    {"AsLongAsARecordHolds", DelayLoop(0x7D), 0, 0, 0, 0, 0, 0, 0, true},      // 256 instructions
    {"LongerThanARecordHolds", DelayLoop(0x7E), 0, 0, 0, 0, 0, 0, 0, false},  // 258 instructions
};

void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.Name; }

const LoopCase& Case(const std::string& name) {
  for (const LoopCase& c : Cases) {
    if (name == c.Name) return c;
  }
  ADD_FAILURE() << "no case " << name;
  return Cases[0];
}

// Budgets at the start of a slice: loop costs divide some of them exactly,
// so that an instruction too many or too few shows.
const int32_t Budgets[] = {100, 96, 97, 84, 90, 12, 250, 3};

void Prepare(const LoopCase& c, int32_t budget) {
  fixture::InsertCartridge();
  for (size_t i = 0; i < c.Program.size(); ++i) fixture::Prg(static_cast<uint16_t>(0x8000 + i)) = c.Program[i];
  fixture::SetCpu(0x8000, 0x20, c.A, c.X);
  Cpu().CyclesPerLine = budget;
  Cpu().CycleBudget = budget;
  nes::WorkRam[0x10] = c.Zp10;
  nes::WorkRam[0x13] = c.Zp13;
  nes::WorkRam[0x00] = c.Zp00;
  nes::WorkRam[0x40] = 0x00;  // the pointer of IndirectLoop: $8000
  nes::WorkRam[0x41] = 0x80;
  nes::IoRegisters[0x15] = c.SoundStatus;
  nes_ppu::PpuRegisters[2] = c.Status;
  // Two passes of the plain interpreter round the loop, so that the flags
  // and the bytes it writes are the ones it keeps; then a fresh slice at
  // the loop's start, with the status flags raised as the case says.
  auto& cpu = Cpu();
  for (int pass = 0, n = 0; pass < 2 && n < 1000; ++n) {
    const uint8_t opcode = nes::CpuFetch(cpu.PC);
    cpu.PC = static_cast<uint16_t>(cpu.PC + 1);
    Vc6502::ExecuteOpcode(cpu, opcode);
    if (cpu.PC == 0x8000) ++pass;
  }
  cpu.PC = 0x8000;
  cpu.CycleBudget = budget;
  nes_ppu::PpuRegisters[2] = c.Status;
}

// The plain interpreter to the end of the slice.
void PlainSlice() {
  Vc6502::CpuRegisters& cpu = Cpu();
  while (cpu.CycleBudget > 0) {
    const uint8_t opcode = nes::CpuFetch(cpu.PC);
    cpu.PC = static_cast<uint16_t>(cpu.PC + 1);
    cpu.CycleBudget -= Vc6502::CycleTable[opcode];
    Vc6502::ExecuteOpcode(cpu, opcode);
  }
}

class WaitLoop : public testing::TestWithParam<LoopCase> {};

// A record taken at the slice start, then slice after slice from wherever
// the last one ended (positions inside the iteration, with other values in
// the stack bytes it writes before it reads them), each slice replayed
// against the plain interpreter.
TEST_P(WaitLoop, SlicesReplayedFromTheRecordEndAsInThePlainInterpreter) {
  const LoopCase& c = GetParam();
  for (int32_t budget : Budgets) {
    Prepare(c, budget);
    Machine start = Machine::Take();
    static Vc6502::RecordedLoop loop;
    const bool recorded = Vc6502::RecordLoop(Cpu(), loop);
    EXPECT_EQ(Differences(start, Machine::Take()), "") << "budget " << budget << ": the trial left these changed";
    if (!c.Replayed) {
      EXPECT_FALSE(recorded) << "budget " << budget;
      continue;
    }
    ASSERT_TRUE(recorded) << "budget " << budget;
    Cpu().CycleBudget = budget;
    for (int slice = 0; slice < 12; ++slice) {
      // Slices of other lengths from the same positions now and then, and
      // what an interrupt between the slices leaves below the stack
      // pointer, where the loop writes before it reads.
      Cpu().CycleBudget = slice % 3 == 2 ? Budgets[slice % std::size(Budgets)] : budget;
      for (int below = 0; below < 3; ++below) nes::WorkRam[0x100 + ((Cpu().S - below) & 0xFF)] = static_cast<uint8_t>(0xA5 + slice);
      start = Machine::Take();
      PlainSlice();
      const Machine plain = Machine::Take();
      start.Put();
      const int position = Vc6502::LoopPosition(Cpu(), loop);
      ASSERT_GE(position, 0) << "budget " << budget << ", slice " << slice << ": not found in the record";
      Vc6502::ReplaySlice(Cpu(), loop, position);
      ASSERT_EQ(Differences(plain, Machine::Take()), "") << "budget " << budget << ", slice " << slice;
    }
  }
}

// The threaded loop against the plain interpreter from scanline 200 to the
// stop at line 240, every slice but the first beginning in the pacer.
TEST_P(WaitLoop, ThreadedLoopEndsItsSlicesAsThePlainInterpreter) {
  const LoopCase& c = GetParam();
  for (int32_t budget : Budgets) {
    if (budget < 10) continue;  // below the speed commands' range
    Prepare(c, budget);
    nes_ppu::Scanline = 200;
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

// Frames through both run loops: at each frame's message pump the machine
// is taken, and the buttons of both pads are set as the scenario says.
class FrameRun : public platform::HeadlessBackend {
 public:
  int Frames = 0;
  std::function<uint8_t(int frame)> Buttons;
  std::function<uint8_t(int frame)> PadTwo;
  std::vector<Machine> Seen;

  // The buttons chosen at the pump before (none at the first) are the
  // frame's: the program reads them from its vertical blank on.
  void ProcessEvents() override {
    input::SetButtons(0, nextOne_);
    if (PadTwo) input::SetButtons(1, nextTwo_);
    Seen.push_back(Machine::Take());
    const int next = static_cast<int>(Seen.size());
    nextOne_ = Buttons ? Buttons(next) : 0;
    nextTwo_ = PadTwo ? PadTwo(next) : 0;
    if (next >= Frames) nes::Running = 0;
  }

 private:
  uint8_t nextOne_ = 0, nextTwo_ = 0;
};

struct Scenario {
  const char* Name;
  std::function<void()> Set;  // places the program and the machine it starts from
  std::function<uint8_t(int frame)> Buttons;
  std::function<void(const Machine& end)> Check;  // that the scenario did what it is about
  std::function<uint8_t(int frame)> PadTwo = nullptr;  // buttons on pad 2
};

std::vector<Machine> Run(const Machine& start, bool threaded, const Scenario& s, int frames) {
  FrameRun run;
  run.Frames = frames;
  run.Buttons = s.Buttons;
  run.PadTwo = s.PadTwo;
  platform::SetBackend(&run);
  start.Put();
  nes::Running = 1;
  if (threaded) {
    Vc6502::CpuRun(Cpu());
  } else {
    Vc6502::CpuRunObserved(Cpu(), [](const Vc6502::CpuRegisters&, void*) { return true; }, nullptr);
  }
  platform::SetBackend(nullptr);
  return run.Seen;
}

void ExpectSameFrames(const Scenario& s) {
  for (int32_t speed : {100, 97, 31, 250}) {
    s.Set();
    Cpu().CyclesPerLine = speed;
    Cpu().CycleBudget = speed;
    const Machine start = Machine::Take();
    constexpr int Frames = 12;
    const std::vector<Machine> plain = Run(start, false, s, Frames);
    const std::vector<Machine> fast = Run(start, true, s, Frames);
    ASSERT_EQ(plain.size(), static_cast<size_t>(Frames));
    ASSERT_EQ(fast.size(), static_cast<size_t>(Frames));
    for (int f = 0; f < Frames; ++f) {
      ASSERT_EQ(Differences(plain[f], fast[f]), "") << s.Name << ", " << speed << " cycles a line, frame " << f + 1;
    }
    if (s.Check) s.Check(plain.back());
  }
}

// A mapper-0 cartridge with the program at $8000, NMI at vertical blank
// entering `handler` at $9000.
void WithNmi(const std::vector<uint8_t>& program, std::initializer_list<uint8_t> handler) {
  fixture::InsertCartridge();
  for (size_t i = 0; i < program.size(); ++i) fixture::Prg(static_cast<uint16_t>(0x8000 + i)) = program[i];
  fixture::Place(0x9000, handler);
  fixture::SetVector(0xFFFA, 0x9000);
  fixture::SetCpu(0x8000);
  nes_ppu::PpuRegisters[0] = 0x80;
  nes_ppu::Scanline = 0;
  std::memset(snd::LengthCounters, 0, sizeof snd::LengthCounters);
  std::memset(nes::IoRegisters, 0, sizeof nes::IoRegisters);
}

// A wait in cartridge RAM at `at`, entered from $8000: LDA $10 / BEQ,
// with $10 always 0. The handler flips the branch's operand in the loop's
// own code every frame, between a wait (back to the LDA) and a way on (to
// the next instruction, which counts in $20 and jumps back). The registers
// are the same at the loop's positions either way: only the code tells the
// two apart.
void CartridgeRamLoop(uint16_t at) {
  const uint8_t lo = static_cast<uint8_t>(at), hi = static_cast<uint8_t>(at >> 8);
  const uint8_t operandLo = static_cast<uint8_t>(at + 3);
  // The handler: PHA; LDA operand; EOR #$FC; STA operand; PLA; RTI.
  WithNmi({0x4C, lo, hi}, {0x48, 0xAD, operandLo, hi, 0x49, 0xFC, 0x8D, operandLo, hi, 0x68, 0x40});
  const uint8_t loop[] = {0xA5, 0x10,       // LDA $10
                          0xF0, 0xFC,       // BEQ at ($FC), or BEQ to the INC ($00)
                          0xE6, 0x20,       // INC $20
                          0x4C, lo,   hi};  // JMP at
  std::memcpy(&nes::SaveRam[at - 0x6000], loop, sizeof loop);
  nes::WorkRam[0x10] = 0;
}

// JSR to a read of both pads: a strobe, eight reads of pad 1 into $0304
// and three of pad 2 into $0305, so that the two pads are at different
// positions most of the time; waits while no button of either is down:
// 58 instructions, some 210 cycles.
const std::vector<uint8_t> BothPadsLoop = {
    0x20, 0x10, 0x80,  // 8000 JSR $8010
    0xAD, 0x04, 0x03,  // 8003 LDA $0304
    0x0D, 0x05, 0x03,  // 8006 ORA $0305
    0xF0, 0xF5,        // 8009 BEQ $8000
    0xE6, 0x21,        // 800B INC $21
    0x4C, 0x00, 0x80,  // 800D JMP $8000
    0xA9, 0x01,        // 8010 LDA #1
    0x8D, 0x16, 0x40,  // 8012 STA $4016
    0x4A,              // 8015 LSR A
    0x8D, 0x16, 0x40,  // 8016 STA $4016
    0xA2, 0x08,        // 8019 LDX #8
    0xAD, 0x16, 0x40,  // 801B LDA $4016
    0x4A,              // 801E LSR A
    0x6E, 0x04, 0x03,  // 801F ROR $0304
    0xCA,              // 8022 DEX
    0xD0, 0xF6,        // 8023 BNE $801B
    0xA2, 0x03,        // 8025 LDX #3
    0xAD, 0x17, 0x40,  // 8027 LDA $4017
    0x4A,              // 802A LSR A
    0x6E, 0x05, 0x03,  // 802B ROR $0305
    0xCA,              // 802E DEX
    0xD0, 0xF6,        // 802F BNE $8027
    0x60,              // 8031 RTS
};

// A strobe and one read of pad 1 into $0311, a delay, then a wait for a
// change of $7FFF, the last byte of cartridge RAM, which the handler
// counts up: 95 instructions, some 250 cycles.
const std::vector<uint8_t> LastCartridgeByteLoop = {
    0xA9, 0x01,        // 8000 LDA #1
    0x8D, 0x16, 0x40,  // 8002 STA $4016
    0x4A,              // 8005 LSR A
    0x8D, 0x16, 0x40,  // 8006 STA $4016
    0xAD, 0x16, 0x40,  // 8009 LDA $4016
    0x8D, 0x11, 0x03,  // 800C STA $0311
    0xA2, 0x2A,        // 800F LDX #$2A
    0xCA,              // 8011 DEX
    0xD0, 0xFD,        // 8012 BNE $8011
    0xAD, 0xFF, 0x7F,  // 8014 LDA $7FFF
    0xCD, 0x10, 0x03,  // 8017 CMP $0310
    0xF0, 0xE4,        // 801A BEQ $8000
    0x8D, 0x10, 0x03,  // 801C STA $0310
    0xE6, 0x21,        // 801F INC $21
    0x4C, 0x00, 0x80,  // 8021 JMP $8000
};

// A delay, then a wait while $6000, the first byte of cartridge RAM,
// equals $07FF, the last of work RAM: 100 instructions, some 250 cycles.
// The handler counts $6000 up, and the loop copies it; slices that start
// in the delay after a change must not be replayed.
const std::vector<uint8_t> RamEndsLoop = {
    0xA2, 0x30,        // 8000 LDX #$30
    0xCA,              // 8002 DEX
    0xD0, 0xFD,        // 8003 BNE $8002
    0xAD, 0xFF, 0x07,  // 8005 LDA $07FF
    0xCD, 0x00, 0x60,  // 8008 CMP $6000
    0xF0, 0xF3,        // 800B BEQ $8000
    0xAD, 0x00, 0x60,  // 800D LDA $6000
    0x8D, 0xFF, 0x07,  // 8010 STA $07FF
    0xE6, 0x21,        // 8013 INC $21
    0x4C, 0x00, 0x80,  // 8015 JMP $8000
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.Name; }

const Scenario Scenarios[] = {
    // The handler pushes and calls below the loop's stack bytes: the loop
    // writes them again before it reads them, so its record stays good.
    {"NmiHandlerWritesTheDeadStackBytes",
     [] {
       WithNmi(PadLoop, {0x48, 0x8A, 0x48, 0x20, 0x10, 0x90, 0x68, 0xAA, 0x68, 0x40});  // PHA TXA PHA JSR $9010 PLA TAX PLA RTI
       fixture::Place(0x9010, {0xE6, 0x30, 0x60});                                    // INC $30; RTS
     },
     nullptr, [](const Machine& end) { EXPECT_GE(end.Work[0x30], 10) << "the handler did not run"; }},
    // The interrupt's pushes land on the stack byte the loop pushes and
    // pulls, where it is dead: the slice that follows keeps them.
    {"NmiPushesOverADeadStackByte", [] { WithNmi(DelayLoop(0x30), {0x40}); }, nullptr, nullptr},
    // The handler changes what the loop waits on.
    {"NmiHandlerChangesAnInput",
     [] { WithNmi(DelayLoop(0x30), {0xA5, 0x10, 0x49, 0x01, 0x85, 0x10, 0x40}); },  // LDA $10 EOR #1 STA $10 RTI
     nullptr, [](const Machine& end) { EXPECT_GT(end.Work[0x20], 0) << "the loop never left its wait"; }},
    // Buttons pressed between slices (polled at line 240).
    {"ButtonsPressedBetweenSlices", [] { WithNmi(PadLoop, {0x40}); },
     [](int frame) -> uint8_t { return frame % 4 == 1 ? 0x09 : (frame % 4 == 2 ? 0x80 : 0); },
     [](const Machine& end) { EXPECT_GT(end.Work[0x21], 0) << "no press was seen"; }},
    // A note of two frames' length; the wait on its $4015 bit ends when the
    // length counter runs out between slices.
    {"LengthCounterEndsBetweenSlices",
     [] {
       WithNmi({0xA9, 0x20, 0x8D, 0x00, 0x40,  // LDA #$20; STA $4000
                0xA9, 0x28, 0x8D, 0x03, 0x40,  // LDA #$28; STA $4003: two frames
                0xA2, 0x14, 0xCA, 0xD0, 0xFD,  // LDX #$14; DEX; BNE
                0xAD, 0x15, 0x40, 0x29, 0x01,  // LDA $4015; AND #1
                0xD0, 0xF4,                    // BNE $800A
                0xE6, 0x20, 0x4C, 0x00, 0x80},  // INC $20; JMP $8000
               {0x40});
     },
     nullptr, [](const Machine& end) { EXPECT_GE(end.Work[0x20], 3) << "the note never ended"; }},
    // Vertical blank raised between slices; the read that clears it ends
    // the wait.
    {"StatusFlagRaisedBetweenSlices", [] { WithNmi(StatusLoop, {0x40}); }, nullptr,
     [](const Machine& end) { EXPECT_GT(end.Work[0x20], 0) << "the wait never saw vertical blank"; }},
    // A loop in cartridge RAM, at the first byte of it and in its last
    // page, whose code the handler rewrites.
    {"LoopAtTheStartOfCartridgeRamRewrittenByTheHandler", [] { CartridgeRamLoop(0x6000); }, nullptr,
     [](const Machine& end) { EXPECT_GT(end.Work[0x20], 0) << "the rewritten loop never ran on"; }},
    {"LoopInTheLastPageOfCartridgeRamRewrittenByTheHandler", [] { CartridgeRamLoop(0x7F00); }, nullptr,
     [](const Machine& end) { EXPECT_GT(end.Work[0x20], 0) << "the rewritten loop never ran on"; }},
    // Both pads read in one loop, their buttons pressed in different
    // frames: each pad's serial position is its own.
    {"BothPadsReadThroughASubroutine", [] { WithNmi(BothPadsLoop, {0x40}); },
     [](int frame) -> uint8_t { return frame % 5 == 2 ? 0x01 : 0; },
     [](const Machine& end) { EXPECT_GT(end.Work[0x21], 0) << "no press was seen"; },
     [](int frame) -> uint8_t { return frame % 5 == 4 ? 0x04 : 0; }},
    // The ends of work RAM and cartridge RAM.
    {"LastWorkRamByteAndFirstCartridgeRamByte",
     [] {
       WithNmi(RamEndsLoop, {0xEE, 0x00, 0x60, 0x40});
     },
     nullptr, [](const Machine& end) { EXPECT_GT(end.Work[0x21], 3) << "the changes of $6000 were not seen"; }},
    // The pad's state and the last byte of cartridge RAM, side by side.
    {"PadAndTheLastByteOfCartridgeRam",
     [] {
       WithNmi(LastCartridgeByteLoop, {0xEE, 0xFF, 0x7F, 0x40});  // INC $7FFF; RTI
     },
     [](int frame) -> uint8_t { return frame % 3 == 1 ? 0x01 : 0; },
     [](const Machine& end) { EXPECT_GT(end.Work[0x21], 3) << "the changes of $7FFF were not seen"; }},
};

class WaitLoopFrames : public testing::TestWithParam<Scenario> {};

TEST_P(WaitLoopFrames, EveryFrameAsInThePlainInterpreter) { ExpectSameFrames(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Scenarios, WaitLoopFrames, testing::ValuesIn(Scenarios),
                         [](const testing::TestParamInfo<Scenario>& info) { return std::string(info.param.Name); });

// Mapper 2 with the same loop in banks 0 and 1 at $8000, but one more
// round of the delay in bank 1: at most positions the registers and inputs
// are those of bank 0's loop. The handler switches the bank every frame.
TEST(WaitLoopBanks, ABankSwitchedByTheHandlerIsNotReplayedFromTheOtherBank) {
  const Scenario s{"BankSwitchedByTheHandler",
                   [] {
                     fixture::InsertCartridge(4);
                     nes::MapperNumber = 2;
                     ASSERT_TRUE(nes::StartCartridge());
                     auto bank = [](int b, uint16_t address) -> uint8_t& {
                       return nes::PrgRom[b * 0x4000 + (address & 0x3FFF)];
                     };
                     for (int b = 0; b < 2; ++b) {
                       const std::vector<uint8_t> program = DelayLoop(static_cast<uint8_t>(0x30 + b));
                       for (size_t i = 0; i < program.size(); ++i) bank(b, static_cast<uint16_t>(0x8000 + i)) = program[i];
                     }
                     // $C000: LDA $11; EOR #1; STA $11; STA $FFF0 (bank select); RTI
                     const uint8_t handler[] = {0xA5, 0x11, 0x49, 0x01, 0x85, 0x11, 0x8D, 0xF0, 0xFF, 0x40};
                     for (size_t i = 0; i < sizeof handler; ++i) bank(3, static_cast<uint16_t>(0xC000 + i)) = handler[i];
                     bank(3, 0xFFFA) = 0x00;
                     bank(3, 0xFFFB) = 0xC0;
                     fixture::SetCpu(0x8000);
                     nes_ppu::PpuRegisters[0] = 0x80;
                     nes_ppu::Scanline = 0;
                   },
                   nullptr, [](const Machine& end) {
                     EXPECT_EQ(end.Work[0x11], 1) << "eleven switches";
                     EXPECT_EQ(end.Windows[4], nes::Biased(nes::PrgRom + 0x4000, 0x8000)) << "bank 1 at $8000";
                   }};
  ExpectSameFrames(s);
}

// The pacer records a loop where the registers at a slice start repeat
// those of an earlier one, replays it at every slice start while the
// machine stays in it, records it again at once where the program comes
// back to it with other values, and does not try again where a trial
// found nothing.
TEST(WaitLoopPacer, RecordsWhereSliceStartsRepeatAndTriesNoFailedStartAgain) {
  auto pacer = std::make_unique<Vc6502::WaitLoopPacer>();
  Prepare(Case("CmpZpBeq"), 100);  // waiting while A = $13
  EXPECT_FALSE(pacer->SliceStart(Cpu())) << "the first slice start only notes the registers";
  for (int slice = 1; slice < 10; ++slice) {
    Cpu().CycleBudget = 100;
    EXPECT_TRUE(pacer->SliceStart(Cpu())) << "slice " << slice;
  }
  // The next frame: the same wait for another value.
  Cpu().A = 8;
  nes::WorkRam[0x13] = 8;
  Cpu().CycleBudget = 100;
  EXPECT_TRUE(pacer->SliceStart(Cpu())) << "back in the kept loop";

  // A counter in memory: the registers repeat at every slice start, but no
  // iteration leaves the machine as it found it.
  Prepare(Case("IncrementInTheBody"), 100);
  pacer = std::make_unique<Vc6502::WaitLoopPacer>();
  std::vector<int> misses;
  for (int slice = 0; slice < 100; ++slice) {
    const int backoff = pacer->Backoff;
    EXPECT_FALSE(pacer->SliceStart(Cpu()));
    if (pacer->Backoff != backoff) misses.push_back(slice);
  }
  EXPECT_EQ(misses, (std::vector<int>{1}));
}

// A kept loop stays kept when a trial elsewhere finds nothing: back at its
// registers, the slice is replayed at once, with no new trial.
TEST(WaitLoopPacer, AKeptLoopOutlivesAFailedTrialElsewhere) {
  auto pacer = std::make_unique<Vc6502::WaitLoopPacer>();
  fixture::InsertCartridge();
  fixture::Place(0x8000, {0xC5, 0x13, 0xF0, 0xFC});        // CMP $13; BEQ $8000: waits while A = $13
  fixture::Place(0x8100, {0xE6, 0x10, 0x4C, 0x00, 0x81});  // INC $10; JMP $8100: never a wait
  nes::WorkRam[0x13] = 7;
  auto sliceAt = [&](uint16_t pc) {
    fixture::SetCpu(pc, 0x23, 7);  // Z and C as the CMP leaves them
    Cpu().CycleBudget = 100;
    return pacer->SliceStart(Cpu());
  };
  EXPECT_FALSE(sliceAt(0x8000)) << "noted";
  EXPECT_TRUE(sliceAt(0x8000)) << "recorded and replayed";
  EXPECT_FALSE(sliceAt(0x8100)) << "noted";
  EXPECT_FALSE(sliceAt(0x8100)) << "tried, nothing found";
  EXPECT_EQ(pacer->Trials, 2);
  EXPECT_TRUE(sliceAt(0x8000)) << "the kept loop is gone";
  EXPECT_EQ(pacer->Trials, 2) << "the kept loop was tried again";
}

// Two loops that are never waits, their slice starts taking turns: each
// start is tried once, when it comes round a second time, and after each
// failed trial the next ones (1, then 3, 7... slice starts) try nothing.
TEST(WaitLoopPacer, FailedTrialsBackOffAndAreNotRepeated) {
  auto pacer = std::make_unique<Vc6502::WaitLoopPacer>();
  fixture::InsertCartridge();
  fixture::Place(0x8000, {0xE6, 0x10, 0x4C, 0x00, 0x80});  // INC $10; JMP $8000
  fixture::Place(0x8100, {0xE6, 0x11, 0x4C, 0x00, 0x81});  // INC $11; JMP $8100
  std::vector<int> tried;
  for (int slice = 0; slice < 100; ++slice) {
    fixture::SetCpu(slice % 2 ? 0x8100 : 0x8000);
    Cpu().CycleBudget = 100;
    const int trials = pacer->Trials;
    EXPECT_FALSE(pacer->SliceStart(Cpu())) << "slice " << slice;
    if (pacer->Trials != trials) tried.push_back(slice);
  }
  // The first loop's start at slice 2; slice 3 waits out the back-off; at
  // slice 4 the first start has failed; the second's at slice 5; 6-8 wait.
  EXPECT_EQ(tried, (std::vector<int>{2, 5}));
}

// Registers that come round again only after many other slice starts (a
// busy program's frame of work brings them round once a frame) are not
// tried; seen again soon after that, they are.
TEST(WaitLoopPacer, RegistersSeenLongAgoAreNotTried) {
  auto pacer = std::make_unique<Vc6502::WaitLoopPacer>();
  fixture::InsertCartridge();
  fixture::Place(0x8000, {0xE6, 0x10, 0x4C, 0x00, 0x80});  // INC $10; JMP $8000
  auto sliceAt = [&](uint16_t pc) {
    fixture::SetCpu(pc);
    Cpu().CycleBudget = 100;
    return pacer->SliceStart(Cpu());
  };
  EXPECT_FALSE(sliceAt(0x8000));
  // Other starts, all at one PC in the NOPs: tried once, then passed by.
  for (uint32_t i = 0; i < Vc6502::WaitLoopPacer::SeenWithin; ++i) EXPECT_FALSE(sliceAt(0x9000));
  const int trials = pacer->Trials;
  EXPECT_FALSE(sliceAt(0x8000));
  EXPECT_EQ(pacer->Trials, trials) << "tried registers last seen " << Vc6502::WaitLoopPacer::SeenWithin + 1
                                   << " slice starts before";
  EXPECT_FALSE(sliceAt(0x8000));
  EXPECT_EQ(pacer->Trials, trials + 1);
}

// A start whose trial found nothing is not tried again for a while, even
// when so many other slice starts come between that the pacer no longer
// remembers having seen it; after FailedFor slice starts it is.
TEST(WaitLoopPacer, AFailedStartIsNotTriedAgainForAWhile) {
  auto pacer = std::make_unique<Vc6502::WaitLoopPacer>();
  fixture::InsertCartridge();
  fixture::Place(0x8000, {0xE6, 0x10, 0x4C, 0x00, 0x80});  // INC $10; JMP $8000: never a wait
  auto sliceAt = [&](uint16_t pc) {
    fixture::SetCpu(pc);
    Cpu().CycleBudget = 100;
    return pacer->SliceStart(Cpu());
  };
  auto others = [&](int count) {  // as many other starts, each at a PC of its own in the NOPs
    for (int i = 0; i < count; ++i) EXPECT_FALSE(sliceAt(static_cast<uint16_t>(0x9000 + i)));
  };
  EXPECT_FALSE(sliceAt(0x8000));
  EXPECT_FALSE(sliceAt(0x8000));
  EXPECT_EQ(pacer->Trials, 1);
  uint32_t since = 0;
  while (since + 2 * 300 < Vc6502::WaitLoopPacer::FailedFor) {
    others(300);
    EXPECT_FALSE(sliceAt(0x8000));
    EXPECT_FALSE(sliceAt(0x8000));
    since += 302;
  }
  EXPECT_EQ(pacer->Trials, 1) << "tried again within " << since << " slice starts";
  others(static_cast<int>(Vc6502::WaitLoopPacer::FailedFor));
  EXPECT_FALSE(sliceAt(0x8000));
  EXPECT_FALSE(sliceAt(0x8000));
  EXPECT_EQ(pacer->Trials, 2) << "not tried again after " << Vc6502::WaitLoopPacer::FailedFor << " slice starts";
}

// A wait for the vertical blank whose trial found the flag already up: the
// trial runs out of the loop into a scroll write, which it cannot make.
// That says nothing of the next time the program waits at those registers
// (the next frame), where the wait is recorded as soon as it is seen again.
TEST(WaitLoopPacer, AWaitFoundOverOnTrialIsTriedAgainAtItsRegisters) {
  auto pacer = std::make_unique<Vc6502::WaitLoopPacer>();
  fixture::InsertCartridge();
  // BIT $2002; BPL $8000; STA $2005; JMP $8000
  fixture::Place(0x8000, {0x2C, 0x02, 0x20, 0x10, 0xFB, 0x8D, 0x05, 0x20, 0x4C, 0x00, 0x80});
  auto sliceAt = [&](uint8_t a, bool vblank) {
    uint8_t& status = nes_ppu::PpuRegisters[nes_ppu::PpuStatus];
    status = vblank ? static_cast<uint8_t>(status | nes_ppu::StatusVblank)
                    : static_cast<uint8_t>(status & ~nes_ppu::StatusVblank);
    fixture::SetCpu(0x8000, 0x22, a);  // Z as BIT leaves it with the flags down
    Cpu().CycleBudget = 100;
    return pacer->SliceStart(Cpu());
  };
  nes::CpuRead(0x2002);  // the write toggle as the loop leaves it
  EXPECT_FALSE(sliceAt(1, false)) << "noted";
  EXPECT_TRUE(sliceAt(1, false)) << "recorded and replayed";
  EXPECT_FALSE(sliceAt(2, true)) << "back in the kept loop with other values, the flag up: the trial runs out";
  EXPECT_EQ(pacer->Trials, 2);
  EXPECT_FALSE(sliceAt(2, false)) << "noted";
  EXPECT_TRUE(sliceAt(2, false)) << "a wait again: recorded and replayed";
  EXPECT_EQ(pacer->Trials, 3);
}

// Every record goes when the cartridge is freed, and when one is loaded:
// the new one's bytes most likely lie where the old one's were.
TEST(WaitLoopPacer, RecordsGoWhenACartridgeIsFreedOrLoaded) {
  Vc6502::WaitLoopPacer& pacer = Vc6502::RunLoopPacer;
  auto record = [&] {
    Prepare(Case("CmpZpBeq"), 100);
    pacer.Forget();
    EXPECT_FALSE(pacer.SliceStart(Cpu()));
    Cpu().CycleBudget = 100;
    EXPECT_TRUE(pacer.SliceStart(Cpu()));
    ASSERT_GT(pacer.Kept->Length, 0);
  };
  record();
  nes::FreeCartridge();
  EXPECT_EQ(pacer.Kept->Length, 0) << "freed";

  farsk_test::TempFolder folder;
  std::vector<uint8_t> file = {'N', 'E', 'S', 0x1A, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  file.resize(16 + 16384 + 8192, 0xEA);
  farsk_test::WriteBytes(folder / "other.nes", file);
  record();
  std::unique_ptr<uint8_t[]> prg(nes::PrgRom), chr(nes::ChrRom);  // the old images, freed by hand
  ASSERT_TRUE(nes::LoadINes(folder / "other.nes"));
  EXPECT_EQ(pacer.Kept->Length, 0) << "loaded";
}

// A board register that counts its reads in a byte of the machine.
uint8_t CountingRead(uint16_t) {
  ++CountedReads;
  return 0;
}
void NoWrite(uint16_t, uint8_t) {}

// A port added to the table is seen by the trial as the table says: one
// whose reads count (and say so) is not taken for a constant, and neither
// is one that says nothing of what its reads do. LDA $5000 / BEQ waits for
// good, reading the port as fast as it can.
TEST(WaitLoopPorts, APortAddedToTheTableIsSeenByTheTrial) {
  for (bool described : {true, false}) {
    SCOPED_TRACE(described ? "its reads described" : "its reads not described");
    const Scenario s{"CountingPort",
                     [described] {
                       WithNmi({0xAD, 0x00, 0x50, 0xF0, 0xFB}, {0x40});  // LDA $5000; BEQ $8000
                       nes::PortAccess reads;
                       if (described) reads = {true, {}, {&CountedReads}};
                       nes::AddIoPort(0x5000, {CountingRead, NoWrite, reads, {}});
                       CountedReads = 0;
                     },
                     nullptr, nullptr};
    ExpectSameFrames(s);

    // On trial: nothing recorded, and the reads made there undone.
    s.Set();
    fixture::SetCpu(0x8000, 0x22);
    Cpu().CycleBudget = 100;
    static Vc6502::RecordedLoop loop;
    EXPECT_FALSE(Vc6502::RecordLoop(Cpu(), loop));
    EXPECT_EQ(CountedReads, 0);
    EXPECT_EQ(nes::CpuRead(0x5000), 0);
    EXPECT_EQ(CountedReads, 1) << "the CPU reads the port through the table";
  }
}

}  // namespace
