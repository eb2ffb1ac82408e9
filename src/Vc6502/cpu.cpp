#include "Vc6502/cpu.h"

#include <array>
#include <bit>
#include <cstring>

#include "nes/memory_inline.h"
#include "nes_mmc/state.h"
#include "nes_ppu/sequencer_inline.h"
#include "Vc6502/state.h"
#include "Vc6502/wait_loop.h"

namespace Vc6502 {

// RunDepth is read by front::Resume; the run-loop protocol is set out in
// docs/DESIGN.md.
CpuState State;

using nes::CpuFetch;
using nes::CpuFetch16;
using nes::fast::CpuRead;
using nes::fast::CpuWrite;

void PowerOn() { Cpu = CpuState{}.Cpu; }

void CpuReset(CpuRegisters& cpu) {
  cpu.Y = 0;
  cpu.X = 0;
  cpu.A = 0;
  cpu.P = 0x22;
  cpu.S = 0xFF;
  cpu.PC = static_cast<uint16_t>(CpuRead(0xFFFC) | (CpuRead(0xFFFD) << 8));
  cpu.CycleBudget = cpu.CyclesPerLine;
}

namespace {

#include "Vc6502/operations.inc"

// The end of a slice, the same for both run loops: the scanline step runs,
// the budget is refilled (overspent cycles are dropped, not carried) and an
// interrupt the step asks for is entered. False when the step says stop.
// The record must be up to date: the step runs the window messages, whose
// commands may reset the CPU, change its speed or run a nested loop on the
// same record.
bool EndSlice(CpuRegisters& record) {
  const uint8_t code = nes_ppu::ScanlineStep();
  record.CycleBudget = record.CyclesPerLine;
  if (code == IntStop) return false;
  if (code != IntNone) CpuInterrupt(record, code);
  return true;
}

}  // namespace

void ExecuteOpcode(CpuRegisters& cpu, uint8_t opcode) { Execute(cpu, opcode); }

void CpuInterrupt(CpuRegisters& cpu, uint8_t code) {
  if (code != IntNmi && !(code == IntIrq && !(cpu.P & FlagI))) return;
  cpu.CycleBudget -= 7;
  Push(cpu, static_cast<uint8_t>(cpu.PC >> 8));
  Push(cpu, static_cast<uint8_t>(cpu.PC));
  Push(cpu, static_cast<uint8_t>(cpu.P & ~FlagB));
  cpu.P &= static_cast<uint8_t>(~FlagD);
  uint16_t vector = 0xFFFA;
  if (code == IntIrq) {
    cpu.P |= FlagI;
    vector = 0xFFFE;
  }
  cpu.PC = static_cast<uint16_t>(CpuRead(vector) | (CpuRead(static_cast<uint16_t>(vector + 1)) << 8));
}

// The plain interpreter, one instruction at a time through the switch, with
// the observer called before every instruction; no shortcut of any kind.
//
// The registers live in a local copy while instructions run: memory stores
// through byte pointers could otherwise alias the record and force every
// register back to memory after each store. The record is brought up to
// date before the observer or the end of a slice may look at it.
void CpuRunObserved(CpuRegisters& record, InstructionObserver observer, void* context) {
  ++RunDepth;
  CpuRegisters cpu = record;
  for (;;) {
    record = cpu;
    if (!observer(record, context)) break;
    cpu = record;  // the observer may have changed the record
    const uint8_t opcode = CpuFetch(cpu.PC);
    cpu.PC = static_cast<uint16_t>(cpu.PC + 1);
    cpu.CycleBudget -= CycleTable[opcode];
    Execute(cpu, opcode);
    if (cpu.CycleBudget > 0) continue;
    record = cpu;
    if (!EndSlice(record)) break;
    cpu = record;
  }
  --RunDepth;
}

namespace {

// The threaded run loop's registers. The program stream is read through
// Next, a pointer into the host memory of the 2 KB fetch page that PC is in
// (Bytes is the page's first byte, PageStart its PC), so that opcode and
// operand bytes are read without the page table. N and Z are not kept in P
// but worked out from NZ, the result byte they were last set from (bit 8
// stands for a negative result that was not set from a byte: BIT, PLP,
// RTI), and the carry is C, 0 or 1.
//
// The slice's budget, less one, is Fuel + Reserve: Fuel is what the
// handlers charge, and the run loop looks again when it goes below 0;
// Reserve (never below 0) is the rest. Fuel is never more than the bytes
// from Next to LastFit, the last offset at which an instruction of three
// bytes fits in the page. No instruction has more bytes than it takes
// cycles, so while Fuel is 0 or more the next instruction lies wholly in
// the page: one test after each instruction stands for the budget's and
// the page's. A jump, and a branch that goes forward or off the page,
// settles Fuel again.
struct LoopRegisters {
  uint8_t A, P, X, Y, S;  // P: every bit but N, V, Z and C, which NZ, V and C hold
  uint32_t NZ;
  uint32_t C;
  uint32_t V;  // FlagV or 0
  int32_t Fuel;
  int32_t Reserve;
  const uint8_t* Next;
  const uint8_t* Bytes;
  uint32_t PageStart;  // the PC of Bytes[0]
  uint32_t Windows;    // nes::PrgWindowChanges when the pages were last entered
};

constexpr uint32_t LastFit = 0x7FD;
// BNE back to the instruction just before it, as the two bytes read as a
// little-endian word.
constexpr int DelayLoopBranch = 0xFDD0;

// Next's offset in the page (above LastFit also when Next is before it).
HOT uint32_t Offset(const LoopRegisters& cpu) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(cpu.Next) - reinterpret_cast<uintptr_t>(cpu.Bytes));
}
HOT uint16_t Pc(const LoopRegisters& cpu) { return static_cast<uint16_t>(cpu.PageStart + Offset(cpu)); }
HOT int32_t Budget(const LoopRegisters& cpu) { return cpu.Fuel + cpu.Reserve + 1; }

// Fuel and Reserve for `left` (the budget less one) from where Next is:
// Fuel is below 0 when the budget is spent or the next instruction is not
// wholly in the page.
HOT void Settle(LoopRegisters& cpu, int32_t left) {
  const uint32_t at = Offset(cpu);
  const int32_t room = at <= LastFit ? static_cast<int32_t>(LastFit - at) : -1;
  cpu.Fuel = left < room ? left : room;
  cpu.Reserve = left - cpu.Fuel;
}

// The program stream from `pc` on, through the page table.
HOT void EnterPage(LoopRegisters& cpu, uint16_t pc) {
  cpu.PageStart = pc & 0xF800u;
  cpu.Bytes = nes::FetchPages[pc >> 11] + cpu.PageStart;
  cpu.Next = cpu.Bytes + (pc & 0x7FFu);
}

// After an access that may have moved a PRG window (a mapper write, a
// board's port): the program stream from the next byte, through the new
// windows. (The offset in the page stays or goes down, so Fuel holds.)
HOT void WindowsMayHaveMoved(LoopRegisters& cpu) {
  if (nes::PrgWindowChanges == cpu.Windows) return;
  cpu.Windows = nes::PrgWindowChanges;
  EnterPage(cpu, Pc(cpu));
}

HOT uint8_t Operand(LoopRegisters& cpu) { return *cpu.Next++; }
HOT uint16_t Operand16(LoopRegisters& cpu) {
  const uint16_t value = static_cast<uint16_t>(cpu.Next[0] | cpu.Next[1] << 8);
  cpu.Next += 2;
  return value;
}
HOT uint8_t PeekOperand(const LoopRegisters& cpu) { return *cpu.Next; }
// Next at `pc`, which may be off the page.
HOT void JumpTo(LoopRegisters& cpu, uint16_t pc) {
  const int32_t at = static_cast<int32_t>(pc) - static_cast<int32_t>(cpu.PageStart);
  cpu.Next = cpu.Bytes + at;
  // Mostly into the page with room for the fuel there is; else settled
  // again. (Fuel below 0 makes the run loop settle it after the charge.)
  if (at < 0 || at + cpu.Fuel > static_cast<int32_t>(LastFit)) Settle(cpu, cpu.Fuel + cpu.Reserve);
}
HOT void Branch(LoopRegisters& cpu, bool taken) {
  if (!taken) {
    ++cpu.Next;
    return;
  }
  const int8_t offset = static_cast<int8_t>(*cpu.Next);
  cpu.Next += 1 + offset;
  cpu.Fuel -= 1;
  if (offset > 0) {
    // More bytes ahead than cycles: as many cycles move to the reserve.
    cpu.Fuel -= offset;
    cpu.Reserve += offset;
  } else if (Offset(cpu) > LastFit) {
    // Back off the page: the run loop looks after the charge.
    cpu.Reserve += cpu.Fuel;
    cpu.Fuel = 0;
  }
}

// A branch taken, with its cost (three cycles): the offset's byte is at
// Next. Where the fuel left no longer fits in the bytes from the target to
// LastFit (a branch off the page, or forward near its end), Fuel goes
// below 0, so that the run loop settles it; Fuel + Reserve goes down by the
// cost alone. (One test for both: an offset off the page, as an unsigned
// word, and a fuel below 0 are both far above LastFit.)
HOT void TakeBranch(LoopRegisters& cpu) {
  cpu.Next = cpu.Next + static_cast<int8_t>(*cpu.Next) + 1;
  cpu.Fuel -= 3;
  if (uint64_t{Offset(cpu)} + static_cast<uint32_t>(cpu.Fuel) > LastFit) {
    cpu.Reserve += cpu.Fuel + 1;
    cpu.Fuel = -1;
  }
}

HOT void SetNZ(LoopRegisters& cpu, uint8_t r) { cpu.NZ = r; }
HOT bool Zero(const LoopRegisters& cpu) { return (cpu.NZ & 0xFF) == 0; }
HOT bool Negative(const LoopRegisters& cpu) { return (cpu.NZ & 0x180) != 0; }
// N and Z for each value of NZ, and an NZ for the N and Z of each P.
constexpr std::array<uint8_t, 512> FlagsOfNZ = [] {
  std::array<uint8_t, 512> table{};
  for (unsigned nz = 0; nz < 512; ++nz) table[nz] = ((nz & 0xFF) == 0 ? FlagZ : 0) | ((nz & 0x180) ? FlagN : 0);
  return table;
}();
constexpr std::array<uint16_t, 256> NZOfFlags = [] {
  std::array<uint16_t, 256> table{};
  for (unsigned p = 0; p < 256; ++p) table[p] = static_cast<uint16_t>(((p & FlagZ) ? 0 : 1) | ((p & FlagN) ? 0x100 : 0));
  return table;
}();
HOT uint8_t Status(const LoopRegisters& cpu) {
  return static_cast<uint8_t>((cpu.P & 0x3C) | cpu.V | cpu.C | FlagsOfNZ[cpu.NZ & 0x1FF]);
}
HOT void SetStatus(LoopRegisters& cpu, uint8_t p) {
  cpu.P = p;
  cpu.NZ = NZOfFlags[p];
  cpu.C = p & FlagC;
  cpu.V = p & FlagV;
}
HOT bool Carry(const LoopRegisters& cpu) { return cpu.C != 0; }
HOT bool Overflow(const LoopRegisters& cpu) { return cpu.V != 0; }
HOT void ClearOverflow(LoopRegisters& cpu) { cpu.V = 0; }
HOT void SetCarry(LoopRegisters& cpu, bool on) { cpu.C = on; }
HOT void SetBitFlags(LoopRegisters& cpu, uint8_t m) {
  cpu.V = m & FlagV;
  cpu.NZ = (cpu.A & m) | ((m & 0x80u) << 1);
}

HOT uint8_t Load(LoopRegisters& cpu, uint16_t address) {
  // The PRG windows and work RAM, where nearly every data read goes,
  // before the ports.
  if (address >= 0x8000) return nes::PrgWindows[address >> 13][address];
  if (address < 0x2000) return nes::WorkRam[address & 0x07FF];
  if (address >= 0x6000) return nes::SaveRam[address & 0x1FFF];
  // A port without a path of its own may be a board's, which could switch
  // banks.
  uint8_t value;
  if (nes::ReadByPath(nes::PathsAt(address).Reads, address, value)) return value;
  value = nes::PortAt(address).Read(address);
  WindowsMayHaveMoved(cpu);
  return value;
}
HOT void Store(LoopRegisters& cpu, uint16_t address, uint8_t value) {
  switch (address >> 13) {
    case 0: nes::WorkRam[address & 0x07FF] = value; return;
    case 1:
    case 2:
      if (nes::WriteByPath(nes::PathsAt(address).Writes, address, value)) return;
      nes::PortAt(address).Write(address, value);
      WindowsMayHaveMoved(cpu);
      return;
    case 3: nes::SaveRam[address & 0x1FFF] = value; return;
    default: {
      // A board without registers (NROM, most often) ignores the write.
      const nes_mmc::WriteHandler write = nes_mmc::MapperWrite;
      if (write == nes_mmc::IgnoreWrite) return;
      write(address, value);
      WindowsMayHaveMoved(cpu);
      return;
    }
  }
}

// ADC and SBC without D, worked out on host words: V is set where both
// operands' signs differ from the result's, and SBC adds the operand's
// complement (with the carry as the borrow's inverse), as the 6502 does.
HOT void AddWithCarry(LoopRegisters& cpu, uint32_t m) {
  const uint32_t a = cpu.A;
  const uint32_t r = a + m + cpu.C;
  cpu.V = ((a ^ r) & (m ^ r) & 0x80u) >> 1;
  cpu.C = r >> 8;
  cpu.A = static_cast<uint8_t>(r);
  cpu.NZ = cpu.A;
}
HOT void Adc(LoopRegisters& cpu, uint8_t m) {
  if (cpu.P & FlagD) [[unlikely]] {
    AdcDecimal(cpu, m);
    return;
  }
  AddWithCarry(cpu, m);
}
HOT void Sbc(LoopRegisters& cpu, uint8_t m) {
  if (cpu.P & FlagD) [[unlikely]] {
    SbcDecimal(cpu, m);
    return;
  }
  AddWithCarry(cpu, m ^ 0xFFu);
}

// Zero page and the stack page are work RAM, whose fetch page never moves:
// the pointers of (zp,X) and (zp),Y and the bytes pulled from the stack are
// read from it at once.
// (The pointer's two bytes are z and z + 1, which is $0100 for z = $FF, as
// in the plain interpreter: one little-endian word of work RAM.)
HOT uint16_t ZeroPagePointer(uint32_t z) {
  if constexpr (std::endian::native == std::endian::little) {
    uint16_t pointer;
    std::memcpy(&pointer, nes::WorkRam + z, sizeof pointer);
    return pointer;
  }
  return static_cast<uint16_t>(nes::WorkRam[z] | nes::WorkRam[z + 1] << 8);
}
HOT uint16_t IndX(LoopRegisters& cpu) { return ZeroPagePointer(static_cast<uint8_t>(Operand(cpu) + cpu.X)); }
HOT uint16_t IndY(LoopRegisters& cpu) { return static_cast<uint16_t>(ZeroPagePointer(Operand(cpu)) + cpu.Y); }
HOT uint8_t Pull(LoopRegisters& cpu) {
  cpu.S = static_cast<uint8_t>(cpu.S + 1);
  return nes::WorkRam[0x100 + cpu.S];
}

// BRK with the stack page's bytes at hand: the same accesses as the
// generic one (pushes to work RAM, the vector read from the last PRG
// window). BreakPushes makes its pushes, S left as it was, and gives the
// status it pushed.
HOT uint8_t BreakPushes(const LoopRegisters& cpu) {
  const uint16_t next = static_cast<uint16_t>(Pc(cpu) + 1);
  uint8_t* const stack = nes::WorkRam + 0x100;
  const uint8_t s = cpu.S;
  const uint8_t status = static_cast<uint8_t>(Status(cpu) | FlagB);
  stack[s] = static_cast<uint8_t>(next >> 8);
  stack[static_cast<uint8_t>(s - 1)] = static_cast<uint8_t>(next);
  stack[static_cast<uint8_t>(s - 2)] = status;
  return status;
}
HOT void Brk(LoopRegisters& cpu) {
  BreakPushes(cpu);
  cpu.S = static_cast<uint8_t>(cpu.S - 3);
  cpu.P = static_cast<uint8_t>((cpu.P | FlagI) & ~FlagD);
  const uint8_t* const vector = nes::PrgWindows[7] + 0xFFFE;
  JumpTo(cpu, static_cast<uint16_t>(vector[0] | vector[1] << 8));
}

// The registers packed as PackRegisters packs the record.
HOT uint64_t Packed(const LoopRegisters& cpu) {
  return uint64_t{cpu.A} | uint64_t{Status(cpu)} << 8 | uint64_t{cpu.X} << 16 | uint64_t{cpu.Y} << 24 |
         uint64_t{cpu.S} << 32 | uint64_t{Pc(cpu)} << 48;
}

HOT LoopRegisters Enter(const CpuRegisters& record) {
  LoopRegisters cpu;
  cpu.A = record.A;
  cpu.X = record.X;
  cpu.Y = record.Y;
  cpu.S = record.S;
  SetStatus(cpu, record.P);
  cpu.Windows = nes::PrgWindowChanges;
  EnterPage(cpu, record.PC);
  Settle(cpu, record.CycleBudget - 1);
  return cpu;
}

HOT void Leave(const LoopRegisters& cpu, CpuRegisters& record) {
  record.A = cpu.A;
  record.P = Status(cpu);
  record.X = cpu.X;
  record.Y = cpu.Y;
  record.S = cpu.S;
  record.PC = Pc(cpu);
  record.CycleBudget = Budget(cpu);
}

}  // namespace

// The unobserved run loop, threaded: every handler ends with the fetch of the
// next opcode and its own jump through the 256-entry handler table, so that
// each handler's dispatch is predicted on its own. Instruction for
// instruction it does what CpuRunObserved does; where it takes a shortcut
// (a jump to itself, a slice spent in a recorded wait loop) it leaves
// exactly the machine that the repeated instructions would have left.
void CpuRun(CpuRegisters& record) {
  // The handler table lives in this frame: indexed from the stack pointer,
  // a dispatch needs no address of its own for it.
  void* handlers[256];
  // NOP and the undefined opcodes: a handler for each cost, a constant.
  void* const noOperation[9] = {nullptr,        nullptr,        &&NoOperation2, &&NoOperation3, &&NoOperation4,
                                &&NoOperation5, &&NoOperation6, &&NoOperation7, &&NoOperation8};
  for (int opcode = 0; opcode < 256; ++opcode) handlers[opcode] = noOperation[CycleTable[opcode]];
#define OP(number, ...) handlers[number] = &&Opcode_##number;
#include "Vc6502/opcodes.inc"
#undef OP
  handlers[0x4C] = &&JumpAbsolute;
  handlers[0x10] = &&BranchIfPlus;
  handlers[0x30] = &&BranchIfMinus;
  handlers[0x50] = &&BranchIfOverflowClear;
  handlers[0x70] = &&BranchIfOverflowSet;
  handlers[0x90] = &&BranchIfCarryClear;
  handlers[0xB0] = &&BranchIfCarrySet;
  handlers[0xD0] = &&BranchIfNotEqual;
  handlers[0xF0] = &&BranchIfEqual;
  handlers[0x00] = &&Break;
  handlers[0xCA] = &&DecrementX;
  ++RunDepth;
  LoopRegisters cpu = Enter(record);
  WaitLoopPacer& pacer = RunLoopPacer;
  pacer.Forget();

  // Each handler charges its own opcode's CycleTable entry, a constant,
  // after its work (which no one sees before the slice ends). At a slice
  // start the first instruction runs whatever the budget, as long as it
  // lies wholly in the page.
#define FETCH_AND_DISPATCH()                  \
  do {                                        \
    if (Offset(cpu) > LastFit) goto NewPage;  \
    goto* handlers[*cpu.Next++];              \
  } while (false)
#define NEXT()                         \
  if (cpu.Fuel < 0) goto FuelSpent;    \
  goto* handlers[*cpu.Next++]

  FETCH_AND_DISPATCH();
#define OP(number, ...)           \
  Opcode_##number:                \
  __VA_ARGS__                     \
  cpu.Fuel -= CycleTable[number]; \
  NEXT();
#include "Vc6502/opcodes.inc"
#undef OP
#define NO_OPERATION(cost) \
  NoOperation##cost:       \
  cpu.Fuel -= cost;        \
  NEXT();
  NO_OPERATION(2)
  NO_OPERATION(3)
  NO_OPERATION(4)
  NO_OPERATION(5)
  NO_OPERATION(6)
  NO_OPERATION(7)
  NO_OPERATION(8)
#undef NO_OPERATION

  // The branches, each with a dispatch of its own for either way.
#define BRANCH(name, condition) \
  name:                         \
  if (!(condition)) {           \
    ++cpu.Next;                 \
    cpu.Fuel -= 2;              \
    NEXT();                     \
  }                             \
  TakeBranch(cpu);              \
  NEXT();
  BRANCH(BranchIfPlus, !Negative(cpu))
  BRANCH(BranchIfMinus, Negative(cpu))
  BRANCH(BranchIfOverflowClear, !Overflow(cpu))
  BRANCH(BranchIfOverflowSet, Overflow(cpu))
  BRANCH(BranchIfCarryClear, !Carry(cpu))
  BRANCH(BranchIfCarrySet, Carry(cpu))

  BRANCH(BranchIfNotEqual, !Zero(cpu))
  BRANCH(BranchIfEqual, Zero(cpu))
#undef BRANCH

  // DEX. One followed by a BNE back to it is a delay loop, which runs on
  // until X is 0 and changes nothing else: when the fuel left holds the
  // whole loop, it is done at once, charged what its instructions cost
  // (k decrements, k - 1 branches taken and one not, k being X, or 256 for
  // 0). Nothing in the loop is seen before the slice ends, and the slice
  // does not end inside it. (The branch's two bytes lie in the page, as
  // the three after an opcode always do.)
DecrementX : {
  static_assert(CycleTable[0xCA] == 2 && CycleTable[0xD0] == 2);
  if ((cpu.Next[0] | cpu.Next[1] << 8) == DelayLoopBranch) {
    const int32_t cost = (cpu.X == 0 ? 256 : cpu.X) * (2 + 3) - 1;
    if (cpu.Fuel >= cost) {
      cpu.X = 0;
      cpu.NZ = 0;
      cpu.Next += 2;
      cpu.Fuel -= cost;
      NEXT();
    }
  }
  cpu.X = static_cast<uint8_t>(cpu.X - 1);
  SetNZ(cpu, cpu.X);
  cpu.Fuel -= 2;
  NEXT();
}

  // JMP absolute. A jump to itself is the usual way to wait for the next
  // interrupt: nothing changes but the budget, which the repeated jump
  // would use up three cycles at a time; it is charged in one step, to
  // exactly the value the repetitions leave (between -2 and 0).
JumpAbsolute : {
  constexpr int32_t cost = CycleTable[0x4C];
  const uint8_t* const opcode = cpu.Next - 1;
  JumpTo(cpu, Operand16(cpu));
  cpu.Fuel -= cost;
  if (cpu.Next == opcode) {
    int32_t budget = Budget(cpu);
    if (budget > 0) {
      budget -= (budget + cost - 1) / cost * cost;
      pacer.SelfJump = Pc(cpu);
      Settle(cpu, budget - 1);
    }
  }
  NEXT();
}

  // BRK. One whose vector leads back to it (zeros run as code, mostly)
  // pushes the same three bytes one place further down each time and
  // changes nothing else, as long as it does not lie in the stack page:
  // those of the rest of the slice are made at once, each charged alike.
  // One whose vector leads to an RTI (a handler that does nothing), which
  // runs in the same slice, comes back at once: the RTI pulls the bytes the
  // BRK pushed, so that only the pushes stay, and the status gains B.
Break : {
  constexpr int32_t cost = CycleTable[0x00];
  const uint16_t at = static_cast<uint16_t>(Pc(cpu) - 1);
  const uint8_t* const vector = nes::PrgWindows[7] + 0xFFFE;
  const uint16_t target = static_cast<uint16_t>(vector[0] | vector[1] << 8);
  if (target == at) goto BreakToItself;
  const uint8_t status = BreakPushes(cpu);
  // (Read after the pushes, which may have overwritten it.)
  if (Budget(cpu) > cost && nes::CpuFetch(target) == 0x40) {
    // N, V, Z and C are as they were: only the bits P holds change.
    cpu.P = static_cast<uint8_t>(status | FlagU);
    ++cpu.Next;  // past the byte BRK skips
    cpu.Fuel -= cost + CycleTable[0x40];
    NEXT();
  }
  cpu.S = static_cast<uint8_t>(cpu.S - 3);
  cpu.P = static_cast<uint8_t>((cpu.P | FlagI) & ~FlagD);
  JumpTo(cpu, target);
  cpu.Fuel -= cost;
  NEXT();
}
BreakToItself : {
  constexpr int32_t cost = CycleTable[0x00];
  const uint16_t at = static_cast<uint16_t>(Pc(cpu) - 1);
  Brk(cpu);
  int32_t budget = Budget(cpu) - cost;
  if (budget > 0 && !(at < 0x2000 && (at & 0x700) == 0x100)) {
    // As this BRK pushed them, the status with I now set and D clear.
    uint8_t* const stack = nes::WorkRam + 0x100;
    uint8_t s = cpu.S;
    const uint8_t top = static_cast<uint8_t>(s + 3);
    const uint8_t high = stack[top], low = stack[static_cast<uint8_t>(top - 1)];
    const uint8_t status = static_cast<uint8_t>((stack[static_cast<uint8_t>(top - 2)] | FlagI) & ~FlagD);
    do {
      stack[s] = high;
      stack[static_cast<uint8_t>(s - 1)] = low;
      stack[static_cast<uint8_t>(s - 2)] = status;
      s = static_cast<uint8_t>(s - 3);
      budget -= cost;
    } while (budget > 0);
    cpu.S = s;
  }
  Settle(cpu, budget - 1);
  NEXT();
}

FuelSpent : {  // the budget is spent, or Fuel is to be settled again
  const int32_t left = cpu.Fuel + cpu.Reserve;
  if (left < 0) goto SliceSpent;
  Settle(cpu, left);
  if (cpu.Fuel >= 0) goto* handlers[*cpu.Next++];
}
NewPage : {  // the next instruction is not wholly inside the page
  const uint16_t pc = Pc(cpu);
  EnterPage(cpu, pc);
  Settle(cpu, Budget(cpu) - 1);
  if (Offset(cpu) <= LastFit) goto* handlers[*cpu.Next++];
  // Over the end of its page: run by the plain interpreter, which reads
  // every byte through the page table.
  CpuRegisters plain;
  Leave(cpu, plain);
  const uint8_t opcode = CpuFetch(pc);
  plain.PC = static_cast<uint16_t>(pc + 1);
  plain.CycleBudget -= CycleTable[opcode];
  Execute(plain, opcode);
  cpu = Enter(plain);
  NEXT();
}

SliceSpent:
  if (nes_ppu::NextLineQuiet()) {
    // The next line is quiet: its step only counts, and the pacer decides
    // on the slice from the registers as they are here.
    nes_ppu::QuietLine();
    const int32_t budget = record.CyclesPerLine;
    Settle(cpu, budget - 1);
    if (pacer.RunsAnyway(Pc(cpu), budget)) FETCH_AND_DISPATCH();
    const WaitLoopPacer::Decision decision = pacer.Decide(Packed(cpu), budget);
    if (decision.What == WaitLoopPacer::Decision::Run) FETCH_AND_DISPATCH();
    Leave(cpu, record);
    if (!pacer.Carry(record, decision)) {
      cpu = Enter(record);
      FETCH_AND_DISPATCH();
    }
    pacer.QuietSlices(record);
  } else {
    Leave(cpu, record);
  }
  for (;;) {
    if (!EndSlice(record)) {
      --RunDepth;
      return;
    }
    // A slice finished at once (from a recorded loop, or a jump to
    // itself), and so are those of the quiet lines that follow.
    if (!pacer.SliceStart(record)) break;
    pacer.QuietSlices(record);
  }
  cpu = Enter(record);
  FETCH_AND_DISPATCH();
#undef NEXT
#undef FETCH_AND_DISPATCH
}

}  // namespace Vc6502
