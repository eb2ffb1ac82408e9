// The 6502: register record, reset, interrupt entry and the run loop that
// paces the whole emulation in cycle-budgeted scanline slices.
#pragma once
#include <cstdint>

namespace Vc6502 {

struct CpuRegisters {
  uint8_t A;
  uint8_t P;
  uint8_t X;
  uint8_t Y;
  uint8_t S;
  uint16_t PC;
  int32_t CyclesPerLine;
  int32_t CycleBudget;

  bool operator==(const CpuRegisters&) const = default;
};

// The CPU's lasting state (Cpu, RunDepth) is in Vc6502/state.h.

// The byte that the scanline step returns to the run loop.
enum InterruptCode : uint8_t { IntNone = 0, IntIrq = 1, IntNmi = 2, IntStop = 3 };

// Status bits of P.
enum : uint8_t { FlagC = 0x01, FlagZ = 0x02, FlagI = 0x04, FlagD = 0x08, FlagB = 0x10, FlagU = 0x20, FlagV = 0x40, FlagN = 0x80 };

// Cycles charged per opcode (row = high digit, column = low digit).
inline constexpr uint8_t CycleTable[256] = {
    7, 6, 2, 8, 3, 3, 5, 5, 3, 2, 2, 2, 4, 4, 6, 6,  // 0
    2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 5, 5, 7, 7,  // 1
    6, 6, 2, 8, 3, 3, 5, 5, 4, 2, 2, 2, 4, 4, 6, 6,  // 2
    2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 5, 5, 7, 7,  // 3
    6, 6, 2, 8, 3, 3, 5, 5, 3, 2, 2, 2, 3, 4, 6, 6,  // 4
    2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 5, 5, 7, 7,  // 5
    6, 6, 2, 8, 3, 3, 5, 5, 4, 2, 2, 2, 5, 4, 6, 6,  // 6
    2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 5, 5, 7, 7,  // 7
    2, 6, 2, 6, 3, 3, 3, 3, 2, 2, 2, 2, 4, 4, 4, 4,  // 8
    2, 6, 2, 6, 4, 4, 4, 4, 2, 5, 2, 5, 5, 5, 5, 5,  // 9
    2, 6, 2, 6, 3, 3, 3, 3, 2, 2, 2, 2, 4, 4, 4, 4,  // A
    2, 5, 2, 5, 4, 4, 4, 4, 2, 4, 2, 5, 4, 4, 4, 4,  // B
    2, 6, 2, 8, 3, 3, 5, 5, 2, 2, 2, 2, 4, 4, 6, 6,  // C
    2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 5, 5, 7, 7,  // D
    2, 6, 2, 8, 3, 3, 5, 5, 2, 2, 2, 2, 4, 4, 6, 6,  // E
    2, 5, 2, 8, 4, 4, 6, 6, 2, 4, 2, 7, 5, 5, 7, 7,  // F
};
extern const uint8_t ZeroNegTable[256];

// The registers at their power-on values.
void PowerOn();
void CpuReset(CpuRegisters& cpu);
void CpuInterrupt(CpuRegisters& cpu, uint8_t code);
void CpuRun(CpuRegisters& cpu);
void ExecuteOpcode(CpuRegisters& cpu, uint8_t opcode);

// A run loop that calls observer(cpu) before every instruction; it returns
// when the scanline step says stop or when the observer returns false. Used
// by tracing and by tests; CpuRun itself has no per-instruction hook.
// Changes the observer makes to the record (through Cpu) hold for the
// instruction that follows.
using InstructionObserver = bool (*)(const CpuRegisters& cpu, void* context);
void CpuRunObserved(CpuRegisters& cpu, InstructionObserver observer, void* context);

}  // namespace Vc6502
