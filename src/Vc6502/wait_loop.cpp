#include "Vc6502/wait_loop.h"

#include "input/joypad.h"
#include "nes/memory.h"
#include "nes_ppu/ppu.h"

namespace Vc6502 {
namespace {

// What a trial may change besides the registers, kept so that it can be
// compared and undone: the first value of every RAM byte it stores to, the
// picture status byte (a $2002 read clears bits 7 and 6), the joypad shift
// positions (each $4016/$4017 read moves one on) and the strobe byte.
struct Saved {
  uint8_t* Byte;
  uint8_t Value;
};
constexpr int MaxStores = 32;
Saved Stores[MaxStores];
int StoreCount = 0;
bool Spoiled = false;  // the trial touched something it cannot undo
uint8_t Status;
uint8_t Shift[2];
uint8_t Strobe;

void Remember(uint8_t* byte) {
  for (int i = 0; i < StoreCount; ++i) {
    if (Stores[i].Byte == byte) return;
  }
  if (StoreCount == MaxStores) {
    Spoiled = true;
    return;
  }
  Stores[StoreCount++] = Saved{byte, *byte};
}

// The address space as a trial sees it.
namespace trial {

inline uint8_t CpuFetch(uint16_t address) { return nes::CpuFetch(address); }

inline uint8_t CpuRead(uint16_t address) {
  // $2007 moves the VRAM address: not undone, so not on trial. Every other
  // read either has no side effect or one that Saved covers.
  if (address == 0x2007) {
    Spoiled = true;
    return 0;
  }
  return nes::CpuRead(address);
}

inline void CpuWrite(uint16_t address, uint8_t value) {
  if (Spoiled) return;
  uint8_t* byte;
  switch (address >> 13) {
    case 0: byte = &nes::WorkRam[address & 0x07FF]; break;
    case 3: byte = &nes::SaveRam[address & 0x1FFF]; break;
    default:
      if (address == 0x4016) {
        nes::IoWrite(address, value);
      } else {
        Spoiled = true;  // picture, sound, DMA or mapper: not on trial
      }
      return;
  }
  Remember(byte);
  *byte = value;
}

#include "Vc6502/operations.inc"

}  // namespace trial

bool MachineAsSaved() {
  if (nes_ppu::PpuRegisters[2] != Status || input::PadShift[0] != Shift[0] || input::PadShift[1] != Shift[1] ||
      nes::IoRegisters[0x16] != Strobe) {
    return false;
  }
  for (int i = 0; i < StoreCount; ++i) {
    if (*Stores[i].Byte != Stores[i].Value) return false;
  }
  return true;
}

void Undo() {
  for (int i = 0; i < StoreCount; ++i) *Stores[i].Byte = Stores[i].Value;
  nes_ppu::PpuRegisters[2] = Status;
  input::PadShift[0] = Shift[0];
  input::PadShift[1] = Shift[1];
  nes::IoRegisters[0x16] = Strobe;
}

}  // namespace

bool SkipWaitLoop(CpuRegisters& cpu) {
  if (cpu.CycleBudget <= 0) return false;
  StoreCount = 0;
  Spoiled = false;
  Status = nes_ppu::PpuRegisters[2];
  Shift[0] = input::PadShift[0];
  Shift[1] = input::PadShift[1];
  Strobe = nes::IoRegisters[0x16];

  CpuRegisters t = cpu;
  t.CycleBudget = 0;  // counts the trial's cycles, downwards
  for (int n = 0; n < WaitLoopLength; ++n) {
    const uint8_t opcode = nes::CpuFetch(t.PC);
    t.PC = static_cast<uint16_t>(t.PC + 1);
    t.CycleBudget -= CycleTable[opcode];
    trial::Execute(t, opcode);
    // A loop that costs the whole budget or more has no iteration to spare.
    if (Spoiled || -t.CycleBudget >= cpu.CycleBudget) break;
    if (t.PC != cpu.PC || t.A != cpu.A || t.X != cpu.X || t.Y != cpu.Y || t.S != cpu.S || t.P != cpu.P) continue;
    if (!MachineAsSaved()) continue;
    // Back where it started, with nothing changed: one iteration costs
    // `cost`, and every iteration after it is the same. The slice ends at
    // the first instruction that leaves the budget at 0 or below; the
    // iterations before the one in which that happens are charged here.
    const int32_t cost = -t.CycleBudget;
    const int32_t whole = (cpu.CycleBudget - 1) / cost;
    cpu.CycleBudget -= whole * cost;
    return whole > 0;
  }
  Undo();
  return false;
}

}  // namespace Vc6502
