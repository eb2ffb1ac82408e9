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
    // ORA
    case 0x09: Ora(cpu, Operand(cpu)); break;
    case 0x05: Ora(cpu, CpuRead(Zp(cpu))); break;
    case 0x15: Ora(cpu, CpuRead(ZpX(cpu))); break;
    case 0x0D: Ora(cpu, CpuRead(Abs(cpu))); break;
    case 0x1D: Ora(cpu, CpuRead(AbsX(cpu))); break;
    case 0x19: Ora(cpu, CpuRead(AbsY(cpu))); break;
    case 0x01: Ora(cpu, CpuRead(IndX(cpu))); break;
    case 0x11: Ora(cpu, CpuRead(IndY(cpu))); break;
    // AND
    case 0x29: And(cpu, Operand(cpu)); break;
    case 0x25: And(cpu, CpuRead(Zp(cpu))); break;
    case 0x35: And(cpu, CpuRead(ZpX(cpu))); break;
    case 0x2D: And(cpu, CpuRead(Abs(cpu))); break;
    case 0x3D: And(cpu, CpuRead(AbsX(cpu))); break;
    case 0x39: And(cpu, CpuRead(AbsY(cpu))); break;
    case 0x21: And(cpu, CpuRead(IndX(cpu))); break;
    case 0x31: And(cpu, CpuRead(IndY(cpu))); break;
    // EOR
    case 0x49: Eor(cpu, Operand(cpu)); break;
    case 0x45: Eor(cpu, CpuRead(Zp(cpu))); break;
    case 0x55: Eor(cpu, CpuRead(ZpX(cpu))); break;
    case 0x4D: Eor(cpu, CpuRead(Abs(cpu))); break;
    case 0x5D: Eor(cpu, CpuRead(AbsX(cpu))); break;
    case 0x59: Eor(cpu, CpuRead(AbsY(cpu))); break;
    case 0x41: Eor(cpu, CpuRead(IndX(cpu))); break;
    case 0x51: Eor(cpu, CpuRead(IndY(cpu))); break;
    // ADC
    case 0x69: Adc(cpu, Operand(cpu)); break;
    case 0x65: Adc(cpu, CpuRead(Zp(cpu))); break;
    case 0x75: Adc(cpu, CpuRead(ZpX(cpu))); break;
    case 0x6D: Adc(cpu, CpuRead(Abs(cpu))); break;
    case 0x7D: Adc(cpu, CpuRead(AbsX(cpu))); break;
    case 0x79: Adc(cpu, CpuRead(AbsY(cpu))); break;
    case 0x61: Adc(cpu, CpuRead(IndX(cpu))); break;
    case 0x71: Adc(cpu, CpuRead(IndY(cpu))); break;
    // STA
    case 0x85: CpuWrite(Zp(cpu), cpu.A); break;
    case 0x95: CpuWrite(ZpX(cpu), cpu.A); break;
    case 0x8D: CpuWrite(Abs(cpu), cpu.A); break;
    case 0x9D: CpuWrite(AbsX(cpu), cpu.A); break;
    case 0x99: CpuWrite(AbsY(cpu), cpu.A); break;
    case 0x81: CpuWrite(IndX(cpu), cpu.A); break;
    case 0x91: CpuWrite(IndY(cpu), cpu.A); break;
    // LDA
    case 0xA9: Lda(cpu, Operand(cpu)); break;
    case 0xA5: Lda(cpu, CpuRead(Zp(cpu))); break;
    case 0xB5: Lda(cpu, CpuRead(ZpX(cpu))); break;
    case 0xAD: Lda(cpu, CpuRead(Abs(cpu))); break;
    case 0xBD: Lda(cpu, CpuRead(AbsX(cpu))); break;
    case 0xB9: Lda(cpu, CpuRead(AbsY(cpu))); break;
    case 0xA1: Lda(cpu, CpuRead(IndX(cpu))); break;
    case 0xB1: Lda(cpu, CpuRead(IndY(cpu))); break;
    // CMP
    case 0xC9: Compare(cpu, cpu.A, Operand(cpu)); break;
    case 0xC5: Compare(cpu, cpu.A, CpuRead(Zp(cpu))); break;
    case 0xD5: Compare(cpu, cpu.A, CpuRead(ZpX(cpu))); break;
    case 0xCD: Compare(cpu, cpu.A, CpuRead(Abs(cpu))); break;
    case 0xDD: Compare(cpu, cpu.A, CpuRead(AbsX(cpu))); break;
    case 0xD9: Compare(cpu, cpu.A, CpuRead(AbsY(cpu))); break;
    case 0xC1: Compare(cpu, cpu.A, CpuRead(IndX(cpu))); break;
    case 0xD1: Compare(cpu, cpu.A, CpuRead(IndY(cpu))); break;
    // SBC
    case 0xE9: Sbc(cpu, Operand(cpu)); break;
    case 0xE5: Sbc(cpu, CpuRead(Zp(cpu))); break;
    case 0xF5: Sbc(cpu, CpuRead(ZpX(cpu))); break;
    case 0xED: Sbc(cpu, CpuRead(Abs(cpu))); break;
    case 0xFD: Sbc(cpu, CpuRead(AbsX(cpu))); break;
    case 0xF9: Sbc(cpu, CpuRead(AbsY(cpu))); break;
    case 0xE1: Sbc(cpu, CpuRead(IndX(cpu))); break;
    case 0xF1: Sbc(cpu, CpuRead(IndY(cpu))); break;
    // Shifts, rotates, increments and decrements
    case 0x0A: cpu.A = Asl(cpu, cpu.A); break;
    case 0x06: Modify<Asl>(cpu, Zp(cpu)); break;
    case 0x16: Modify<Asl>(cpu, ZpX(cpu)); break;
    case 0x0E: Modify<Asl>(cpu, Abs(cpu)); break;
    case 0x1E: Modify<Asl>(cpu, AbsX(cpu)); break;
    case 0x2A: cpu.A = Rol(cpu, cpu.A); break;
    case 0x26: Modify<Rol>(cpu, Zp(cpu)); break;
    case 0x36: Modify<Rol>(cpu, ZpX(cpu)); break;
    case 0x2E: Modify<Rol>(cpu, Abs(cpu)); break;
    case 0x3E: Modify<Rol>(cpu, AbsX(cpu)); break;
    case 0x4A: cpu.A = Lsr(cpu, cpu.A); break;
    case 0x46: Modify<Lsr>(cpu, Zp(cpu)); break;
    case 0x56: Modify<Lsr>(cpu, ZpX(cpu)); break;
    case 0x4E: Modify<Lsr>(cpu, Abs(cpu)); break;
    case 0x5E: Modify<Lsr>(cpu, AbsX(cpu)); break;
    case 0x6A: cpu.A = Ror(cpu, cpu.A); break;
    case 0x66: Modify<Ror>(cpu, Zp(cpu)); break;
    case 0x76: Modify<Ror>(cpu, ZpX(cpu)); break;
    case 0x6E: Modify<Ror>(cpu, Abs(cpu)); break;
    case 0x7E: Modify<Ror>(cpu, AbsX(cpu)); break;
    case 0xC6: Modify<Dec>(cpu, Zp(cpu)); break;
    case 0xD6: Modify<Dec>(cpu, ZpX(cpu)); break;
    case 0xCE: Modify<Dec>(cpu, Abs(cpu)); break;
    case 0xDE: Modify<Dec>(cpu, AbsX(cpu)); break;
    case 0xE6: Modify<Inc>(cpu, Zp(cpu)); break;
    case 0xF6: Modify<Inc>(cpu, ZpX(cpu)); break;
    case 0xEE: Modify<Inc>(cpu, Abs(cpu)); break;
    case 0xFE: Modify<Inc>(cpu, AbsX(cpu)); break;
    // LDX, LDY, STX, STY, CPX, CPY, BIT
    case 0xA2: Ldx(cpu, Operand(cpu)); break;
    case 0xA6: Ldx(cpu, CpuRead(Zp(cpu))); break;
    case 0xB6: Ldx(cpu, CpuRead(ZpY(cpu))); break;
    case 0xAE: Ldx(cpu, CpuRead(Abs(cpu))); break;
    case 0xBE: Ldx(cpu, CpuRead(AbsY(cpu))); break;
    case 0xA0: Ldy(cpu, Operand(cpu)); break;
    case 0xA4: Ldy(cpu, CpuRead(Zp(cpu))); break;
    case 0xB4: Ldy(cpu, CpuRead(ZpX(cpu))); break;
    case 0xAC: Ldy(cpu, CpuRead(Abs(cpu))); break;
    case 0xBC: Ldy(cpu, CpuRead(AbsX(cpu))); break;
    case 0x86: CpuWrite(Zp(cpu), cpu.X); break;
    case 0x96: CpuWrite(ZpY(cpu), cpu.X); break;
    case 0x8E: CpuWrite(Abs(cpu), cpu.X); break;
    case 0x84: CpuWrite(Zp(cpu), cpu.Y); break;
    case 0x94: CpuWrite(ZpX(cpu), cpu.Y); break;
    case 0x8C: CpuWrite(Abs(cpu), cpu.Y); break;
    case 0xE0: Compare(cpu, cpu.X, Operand(cpu)); break;
    case 0xE4: Compare(cpu, cpu.X, CpuRead(Zp(cpu))); break;
    case 0xEC: Compare(cpu, cpu.X, CpuRead(Abs(cpu))); break;
    case 0xC0: Compare(cpu, cpu.Y, Operand(cpu)); break;
    case 0xC4: Compare(cpu, cpu.Y, CpuRead(Zp(cpu))); break;
    case 0xCC: Compare(cpu, cpu.Y, CpuRead(Abs(cpu))); break;
    case 0x24: Bit(cpu, CpuRead(Zp(cpu))); break;
    case 0x2C: Bit(cpu, CpuRead(Abs(cpu))); break;
    // Implied
    case 0xAA: cpu.X = cpu.A; SetNZ(cpu, cpu.X); break;
    case 0xA8: cpu.Y = cpu.A; SetNZ(cpu, cpu.Y); break;
    case 0x8A: cpu.A = cpu.X; SetNZ(cpu, cpu.A); break;
    case 0x98: cpu.A = cpu.Y; SetNZ(cpu, cpu.A); break;
    case 0xBA: cpu.X = cpu.S; SetNZ(cpu, cpu.X); break;
    case 0x9A: cpu.S = cpu.X; break;
    case 0xE8: cpu.X = static_cast<uint8_t>(cpu.X + 1); SetNZ(cpu, cpu.X); break;
    case 0xC8: cpu.Y = static_cast<uint8_t>(cpu.Y + 1); SetNZ(cpu, cpu.Y); break;
    case 0xCA: cpu.X = static_cast<uint8_t>(cpu.X - 1); SetNZ(cpu, cpu.X); break;
    case 0x88: cpu.Y = static_cast<uint8_t>(cpu.Y - 1); SetNZ(cpu, cpu.Y); break;
    case 0x18: cpu.P &= static_cast<uint8_t>(~FlagC); break;
    case 0x38: cpu.P |= FlagC; break;
    case 0x58: cpu.P &= static_cast<uint8_t>(~FlagI); break;
    case 0x78: cpu.P |= FlagI; break;
    case 0xB8: cpu.P &= static_cast<uint8_t>(~FlagV); break;
    case 0xD8: cpu.P &= static_cast<uint8_t>(~FlagD); break;
    case 0xF8: cpu.P |= FlagD; break;
    // Stack and flow
    case 0x48: Push(cpu, cpu.A); break;
    case 0x08: Push(cpu, cpu.P); break;
    case 0x68: cpu.A = Pull(cpu); SetNZ(cpu, cpu.A); break;
    case 0x28: cpu.P = static_cast<uint8_t>(Pull(cpu) | FlagU); break;
    case 0x20: Jsr(cpu); break;
    case 0x60: Rts(cpu); break;
    case 0x40: Rti(cpu); break;
    case 0x00: Brk(cpu); break;
    case 0x4C: cpu.PC = Operand16(cpu); break;
    case 0x6C: JmpIndirect(cpu); break;
    case 0x10: Branch(cpu, !(cpu.P & FlagN)); break;
    case 0x30: Branch(cpu, cpu.P & FlagN); break;
    case 0x50: Branch(cpu, !(cpu.P & FlagV)); break;
    case 0x70: Branch(cpu, cpu.P & FlagV); break;
    case 0x90: Branch(cpu, !(cpu.P & FlagC)); break;
    case 0xB0: Branch(cpu, cpu.P & FlagC); break;
    case 0xD0: Branch(cpu, !(cpu.P & FlagZ)); break;
    case 0xF0: Branch(cpu, cpu.P & FlagZ); break;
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

void CpuRun(CpuRegisters& cpu) { RunLoop<false>(cpu, nullptr, nullptr); }

void CpuRunObserved(CpuRegisters& cpu, InstructionObserver observer, void* context) {
  RunLoop<true>(cpu, observer, context);
}

}  // namespace Vc6502
