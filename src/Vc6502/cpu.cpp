#include "Vc6502/cpu.h"

#include "nes/memory.h"
#include "nes_ppu/sequencer.h"
#include "Vc6502/wait_loop.h"

namespace Vc6502 {

CpuRegisters Cpu;
// Read by front::Resume; the run-loop protocol is set out in docs/DESIGN.md.
int RunDepth = 0;

using nes::CpuFetch;
using nes::CpuFetch16;
using nes::CpuRead;
using nes::CpuWrite;

void PowerOn() {
  Cpu = CpuRegisters{};
  Cpu.CyclesPerLine = 100;
  Cpu.CycleBudget = 0;
}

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
  ++RunDepth;
  CpuRegisters cpu = record;
  WaitLoopPacer& pacer = RunLoopPacer;
  pacer.Forget();

  // Each handler charges its own opcode's CycleTable entry, a constant.
#define FETCH_AND_DISPATCH()                       \
  do {                                             \
    const uint8_t opcode = CpuFetch(cpu.PC);       \
    cpu.PC = static_cast<uint16_t>(cpu.PC + 1);    \
    goto* handlers[opcode];                        \
  } while (false)
#define NEXT()                               \
  if (cpu.CycleBudget <= 0) goto SliceSpent; \
  FETCH_AND_DISPATCH()

Start:
  FETCH_AND_DISPATCH();
#define OP(number, ...)                    \
  Opcode_##number:                         \
  cpu.CycleBudget -= CycleTable[number];   \
  __VA_ARGS__ NEXT();
#include "Vc6502/opcodes.inc"
#undef OP
#define NO_OPERATION(cost)  \
  NoOperation##cost:        \
  cpu.CycleBudget -= cost; \
  NEXT();
  NO_OPERATION(2)
  NO_OPERATION(3)
  NO_OPERATION(4)
  NO_OPERATION(5)
  NO_OPERATION(6)
  NO_OPERATION(7)
  NO_OPERATION(8)
#undef NO_OPERATION

  // JMP absolute. A jump to itself is the usual way to wait for the next
  // interrupt: nothing changes but the budget, which the repeated jump
  // would use up three cycles at a time; it is charged in one step, to
  // exactly the value the repetitions leave (between -2 and 0).
JumpAbsolute : {
  constexpr int32_t cost = CycleTable[0x4C];
  cpu.CycleBudget -= cost;
  const uint16_t at = static_cast<uint16_t>(cpu.PC - 1);
  cpu.PC = Operand16(cpu);
  if (cpu.PC == at && cpu.CycleBudget > 0) {
    cpu.CycleBudget -= (cpu.CycleBudget + cost - 1) / cost * cost;
    pacer.SelfJump = at;
  }
  NEXT();
}

SliceSpent:
  record = cpu;
  do {
    if (!EndSlice(record)) {
      --RunDepth;
      return;
    }
  } while (pacer.SliceStart(record));  // a slice finished at once from a recorded loop
  cpu = record;
  goto Start;
#undef NEXT
#undef FETCH_AND_DISPATCH
}

}  // namespace Vc6502
