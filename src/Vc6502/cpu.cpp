#include "Vc6502/cpu.h"

#include "nes/memory.h"
#include "nes_ppu/sequencer.h"

namespace Vc6502 {

CpuRegisters Cpu;
int RunDepth = 0;

using nes::CpuFetch;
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

#define HOT __attribute__((always_inline)) inline

HOT void Push(CpuRegisters& cpu, uint8_t value) {
  CpuWrite(static_cast<uint16_t>(0x0100 + cpu.S), value);
  cpu.S = static_cast<uint8_t>(cpu.S - 1);
}

HOT uint8_t Pull(CpuRegisters& cpu) {
  cpu.S = static_cast<uint8_t>(cpu.S + 1);
  return CpuFetch(static_cast<uint16_t>(0x0100 + cpu.S));
}

HOT void SetNZ(CpuRegisters& cpu, uint8_t r) { cpu.P = static_cast<uint8_t>((cpu.P & 0x7D) | ZeroNegTable[r]); }

HOT void SetFlag(CpuRegisters& cpu, uint8_t flag, bool on) {
  cpu.P = on ? static_cast<uint8_t>(cpu.P | flag) : static_cast<uint8_t>(cpu.P & ~flag);
}

// Operand fetches; PC moves past each byte.
HOT uint8_t Operand(CpuRegisters& cpu) { return CpuFetch(cpu.PC++); }

HOT uint16_t Operand16(CpuRegisters& cpu) {
  uint8_t lo = CpuFetch(cpu.PC++);
  uint8_t hi = CpuFetch(cpu.PC++);
  return static_cast<uint16_t>(lo | (hi << 8));
}

// Effective addresses.
HOT uint16_t Zp(CpuRegisters& cpu) { return Operand(cpu); }
HOT uint16_t ZpX(CpuRegisters& cpu) { return static_cast<uint8_t>(Operand(cpu) + cpu.X); }
HOT uint16_t ZpY(CpuRegisters& cpu) { return static_cast<uint8_t>(Operand(cpu) + cpu.Y); }
HOT uint16_t Abs(CpuRegisters& cpu) { return Operand16(cpu); }
HOT uint16_t AbsX(CpuRegisters& cpu) { return static_cast<uint16_t>(Operand16(cpu) + cpu.X); }
HOT uint16_t AbsY(CpuRegisters& cpu) { return static_cast<uint16_t>(Operand16(cpu) + cpu.Y); }
// The pointer's high byte comes from z + 1 without wrapping into zero page.
HOT uint16_t IndX(CpuRegisters& cpu) {
  uint16_t z = static_cast<uint8_t>(Operand(cpu) + cpu.X);
  return static_cast<uint16_t>(CpuFetch(z) | (CpuFetch(static_cast<uint16_t>(z + 1)) << 8));
}
HOT uint16_t IndY(CpuRegisters& cpu) {
  uint16_t z = Operand(cpu);
  uint16_t pointer = static_cast<uint16_t>(CpuFetch(z) | (CpuFetch(static_cast<uint16_t>(z + 1)) << 8));
  return static_cast<uint16_t>(pointer + cpu.Y);
}

// Operations.
HOT void Ora(CpuRegisters& cpu, uint8_t m) { cpu.A |= m; SetNZ(cpu, cpu.A); }
HOT void And(CpuRegisters& cpu, uint8_t m) { cpu.A &= m; SetNZ(cpu, cpu.A); }
HOT void Eor(CpuRegisters& cpu, uint8_t m) { cpu.A ^= m; SetNZ(cpu, cpu.A); }
HOT void Lda(CpuRegisters& cpu, uint8_t m) { cpu.A = m; SetNZ(cpu, m); }
HOT void Ldx(CpuRegisters& cpu, uint8_t m) { cpu.X = m; SetNZ(cpu, m); }
HOT void Ldy(CpuRegisters& cpu, uint8_t m) { cpu.Y = m; SetNZ(cpu, m); }

HOT void Compare(CpuRegisters& cpu, uint8_t reg, uint8_t m) {
  SetFlag(cpu, FlagC, reg >= m);
  SetNZ(cpu, static_cast<uint8_t>(reg - m));
}

HOT void Adc(CpuRegisters& cpu, uint8_t m) {
  int carry = cpu.P & FlagC;
  if (cpu.P & FlagD) {
    int lo = (cpu.A & 0x0F) + (m & 0x0F) + carry;
    int digitCarry = 0;
    if (lo > 9) {
      lo += 6;
      digitCarry = 1;
    }
    int hi = (cpu.A >> 4) + (m >> 4) + digitCarry;
    if (hi > 9) hi += 6;
    cpu.A = static_cast<uint8_t>((hi << 4) | (lo & 0x0F));
    SetFlag(cpu, FlagC, hi > 15);
    return;
  }
  int r = cpu.A + m + carry;
  SetFlag(cpu, FlagC, r > 0xFF);
  SetFlag(cpu, FlagV, (~(cpu.A ^ m) & (cpu.A ^ r) & 0x80) != 0);
  cpu.A = static_cast<uint8_t>(r);
  SetNZ(cpu, cpu.A);
}

HOT void Sbc(CpuRegisters& cpu, uint8_t m) {
  int borrow = 1 - (cpu.P & FlagC);
  if (cpu.P & FlagD) {
    int lo = (cpu.A & 0x0F) - (m & 0x0F) - borrow;
    int digitBorrow = 0;
    if (lo < 0) {
      lo -= 6;
      digitBorrow = 1;
    }
    int hi = (cpu.A >> 4) - (m >> 4) - digitBorrow;
    SetFlag(cpu, FlagC, hi >= 0);
    if (hi < 0) hi -= 6;
    cpu.A = static_cast<uint8_t>((hi << 4) | (lo & 0x0F));
    return;
  }
  int r = cpu.A - m - borrow;
  SetFlag(cpu, FlagC, r >= 0);
  SetFlag(cpu, FlagV, ((cpu.A ^ m) & (cpu.A ^ r) & 0x80) != 0);
  cpu.A = static_cast<uint8_t>(r);
  SetNZ(cpu, cpu.A);
}

HOT void Bit(CpuRegisters& cpu, uint8_t m) {
  cpu.P = static_cast<uint8_t>((cpu.P & 0x3D) | (m & 0xC0) | ((cpu.A & m) == 0 ? FlagZ : 0));
}

HOT uint8_t Asl(CpuRegisters& cpu, uint8_t v) {
  SetFlag(cpu, FlagC, v & 0x80);
  uint8_t r = static_cast<uint8_t>(v << 1);
  SetNZ(cpu, r);
  return r;
}
HOT uint8_t Rol(CpuRegisters& cpu, uint8_t v) {
  uint8_t r = static_cast<uint8_t>((v << 1) | (cpu.P & FlagC));
  SetFlag(cpu, FlagC, v & 0x80);
  SetNZ(cpu, r);
  return r;
}
HOT uint8_t Lsr(CpuRegisters& cpu, uint8_t v) {
  SetFlag(cpu, FlagC, v & 0x01);
  uint8_t r = static_cast<uint8_t>(v >> 1);
  SetNZ(cpu, r);
  return r;
}
HOT uint8_t Ror(CpuRegisters& cpu, uint8_t v) {
  uint8_t r = static_cast<uint8_t>((v >> 1) | ((cpu.P & FlagC) << 7));
  SetFlag(cpu, FlagC, v & 0x01);
  SetNZ(cpu, r);
  return r;
}
HOT uint8_t Inc(CpuRegisters& cpu, uint8_t v) {
  uint8_t r = static_cast<uint8_t>(v + 1);
  SetNZ(cpu, r);
  return r;
}
HOT uint8_t Dec(CpuRegisters& cpu, uint8_t v) {
  uint8_t r = static_cast<uint8_t>(v - 1);
  SetNZ(cpu, r);
  return r;
}

// One read, then one write of the same address.
template <uint8_t (*Op)(CpuRegisters&, uint8_t)>
HOT void Modify(CpuRegisters& cpu, uint16_t address) {
  uint8_t v = CpuRead(address);
  CpuWrite(address, Op(cpu, v));
}

HOT void Branch(CpuRegisters& cpu, bool taken) {
  if (taken) {
    int8_t offset = static_cast<int8_t>(CpuFetch(cpu.PC));
    cpu.PC = static_cast<uint16_t>(cpu.PC + 1 + offset);
    cpu.CycleBudget -= 1;
  } else {
    cpu.PC = static_cast<uint16_t>(cpu.PC + 1);
  }
}

HOT void Jsr(CpuRegisters& cpu) {
  uint8_t lo = CpuFetch(cpu.PC);
  cpu.PC = static_cast<uint16_t>(cpu.PC + 1);
  uint8_t hi = CpuFetch(cpu.PC);
  Push(cpu, static_cast<uint8_t>(cpu.PC >> 8));
  Push(cpu, static_cast<uint8_t>(cpu.PC));
  cpu.PC = static_cast<uint16_t>(lo | (hi << 8));
}

HOT void Rts(CpuRegisters& cpu) {
  uint8_t lo = Pull(cpu);
  uint8_t hi = Pull(cpu);
  cpu.PC = static_cast<uint16_t>((lo | (hi << 8)) + 1);
}

HOT void Rti(CpuRegisters& cpu) {
  cpu.P = static_cast<uint8_t>(Pull(cpu) | FlagU);
  uint8_t lo = Pull(cpu);
  uint8_t hi = Pull(cpu);
  cpu.PC = static_cast<uint16_t>(lo | (hi << 8));
}

HOT void Brk(CpuRegisters& cpu) {
  cpu.PC = static_cast<uint16_t>(cpu.PC + 1);
  Push(cpu, static_cast<uint8_t>(cpu.PC >> 8));
  Push(cpu, static_cast<uint8_t>(cpu.PC));
  Push(cpu, static_cast<uint8_t>(cpu.P | FlagB));
  cpu.P = static_cast<uint8_t>((cpu.P | FlagI) & ~FlagD);
  cpu.PC = static_cast<uint16_t>(CpuRead(0xFFFE) | (CpuRead(0xFFFF) << 8));
}

HOT void JmpIndirect(CpuRegisters& cpu) {
  uint16_t p = Operand16(cpu);
  cpu.PC = static_cast<uint16_t>(CpuRead(p) | (CpuRead(static_cast<uint16_t>(p + 1)) << 8));
}

// Carries out one instruction; the run loop has fetched the opcode, moved PC
// past it and charged its cycles. The switch compiles to one jump table of
// 256 entries; every undefined opcode shares the empty default entry.
HOT void Execute(CpuRegisters& cpu, uint8_t opcode) {
  switch (opcode) {
#define OP(number, ...) \
  case number:          \
    __VA_ARGS__ break;
#include "Vc6502/opcodes.inc"
#undef OP
    // NOP ($EA) and the undefined opcodes: one byte, nothing else.
    default: break;
  }
}

// The run loop; Observe is called before every instruction and may end it.
//
// The registers live in a local copy while instructions run: memory stores
// through byte pointers could otherwise alias the record and force every
// register back to memory after each store. The record itself is brought up
// to date before anything outside the CPU may look at it or change it (the
// scanline step runs the window messages, whose commands may reset the CPU,
// change its speed or run a nested loop on the same record).
template <bool Observe>
HOT void RunLoop(CpuRegisters& cpu, InstructionObserver observer, void* context) {
  ++RunDepth;
  CpuRegisters r = cpu;
  for (;;) {
    if constexpr (Observe) {
      cpu = r;
      if (!observer(cpu, context)) break;
      r = cpu;  // the observer may have changed the record
    }
    uint8_t opcode = CpuFetch(r.PC);
    r.PC = static_cast<uint16_t>(r.PC + 1);
    r.CycleBudget -= CycleTable[opcode];
    Execute(r, opcode);
    if (r.CycleBudget > 0) continue;
    cpu = r;
    uint8_t code = nes_ppu::ScanlineStep();
    cpu.CycleBudget = cpu.CyclesPerLine;
    if (code == IntStop) return --RunDepth, void();
    if (code != IntNone) CpuInterrupt(cpu, code);
    r = cpu;
  }
  cpu = r;
  --RunDepth;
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

// The unobserved run loop, threaded: every handler ends with the fetch of the
// next opcode and its own jump through the 256-entry handler table, so that
// each handler's dispatch is predicted on its own. It does exactly what
// RunLoop does, step for step.
void CpuRun(CpuRegisters& record) {
  static void* Handlers[256];
  static bool HandlersReady = false;
  if (!HandlersReady) {
    for (void*& handler : Handlers) handler = &&NoOperation;
#define OP(number, ...) Handlers[number] = &&Opcode_##number;
#include "Vc6502/opcodes.inc"
#undef OP
    Handlers[0x4C] = &&JumpAbsolute;
    HandlersReady = true;
  }
  ++RunDepth;
  CpuRegisters cpu = record;
  uint8_t opcode;

#define FETCH_AND_DISPATCH()                                 \
  opcode = CpuFetch(cpu.PC);                                 \
  cpu.PC = static_cast<uint16_t>(cpu.PC + 1);                \
  cpu.CycleBudget -= CycleTable[opcode];                     \
  goto* Handlers[opcode]
#define NEXT()                                 \
  if (cpu.CycleBudget <= 0) goto SliceSpent;   \
  FETCH_AND_DISPATCH()

Start:
  FETCH_AND_DISPATCH();
#define OP(number, ...) \
  Opcode_##number:      \
  __VA_ARGS__ NEXT();
#include "Vc6502/opcodes.inc"
#undef OP
NoOperation:
  NEXT();

  // JMP absolute. A jump to itself is the usual way to wait for the next
  // interrupt: nothing changes but the budget, which the repeated jump
  // would use up three cycles at a time; it is charged in one step, to
  // exactly the value the repetitions leave (between -2 and 0).
JumpAbsolute : {
  const uint16_t at = static_cast<uint16_t>(cpu.PC - 1);
  cpu.PC = Operand16(cpu);
  if (cpu.PC == at && cpu.CycleBudget > 0) {
    const int32_t cost = CycleTable[0x4C];
    cpu.CycleBudget -= (cpu.CycleBudget + cost - 1) / cost * cost;
  }
  NEXT();
}

SliceSpent:
  record = cpu;
  {
    uint8_t code = nes_ppu::ScanlineStep();
    record.CycleBudget = record.CyclesPerLine;
    if (code == IntStop) {
      --RunDepth;
      return;
    }
    if (code != IntNone) CpuInterrupt(record, code);
  }
  cpu = record;
  goto Start;
#undef NEXT
#undef FETCH_AND_DISPATCH
}

void CpuRunObserved(CpuRegisters& cpu, InstructionObserver observer, void* context) {
  RunLoop<true>(cpu, observer, context);
}

}  // namespace Vc6502
