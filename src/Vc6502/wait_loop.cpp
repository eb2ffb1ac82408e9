#include "Vc6502/wait_loop.h"

#include <algorithm>
#include <cstring>

#include "input/joypad.h"
#include "nes/memory.h"
#include "nes_ppu/ppu.h"

namespace Vc6502 {
namespace {

// Every byte a trial can touch has a number: work RAM, then cartridge RAM,
// then the I/O bytes below.
constexpr int SaveBase = 0x800;
constexpr int IoBase = SaveBase + 0x2000;
enum IoByte { PadState0, PadState1, PadShift0, PadShift1, StatusByte, SoundRegisters };
constexpr int ByteSpace = IoBase + SoundRegisters + 0x18;

// A byte the trial has touched, with the value it had before the trial.
struct Slot {
  uint8_t* Byte;
  uint8_t Original;
  bool Accessed;
  bool ReadFirst;  // its first access was a read: it is live at position 0
  bool Written;
};
constexpr int MaxSlots = LoopBytes + LoopInputs;
Slot Slots[MaxSlots];
int SlotCount = 0;
uint32_t Stamp[ByteSpace];  // == Epoch: the byte has the slot SlotOf in this trial
uint8_t SlotOf[ByteSpace];
uint32_t Epoch = 0;

// Every access in order, with the instruction that made it: the liveness
// of each byte at each position and its values are worked out from these.
struct Access {
  uint8_t Instruction;
  uint8_t Slot;
  bool Write;
  uint8_t Value;  // the value written
};
constexpr int MaxAccesses = 8 * LoopLength;
Access Accesses[MaxAccesses];
int AccessCount = 0;
int Instruction = 0;       // the instruction on trial
uint32_t PageMask = 0;     // fetch pages 12-31 the program stream went through
uint32_t WindowMask = 0;   // PRG windows 4-7 data was read through
bool Spoiled = false;      // the trial touched something it cannot undo or record

int SlotFor(int index, uint8_t* byte) {
  if (Stamp[index] == Epoch) return SlotOf[index];
  if (SlotCount == MaxSlots) {
    Spoiled = true;
    return -1;
  }
  Stamp[index] = Epoch;
  SlotOf[index] = static_cast<uint8_t>(SlotCount);
  Slots[SlotCount] = Slot{byte, *byte, false, false, false};
  return SlotCount++;
}

void Note(int slot, bool write, uint8_t value) {
  if (AccessCount == MaxAccesses) {
    Spoiled = true;
    return;
  }
  Accesses[AccessCount++] = Access{static_cast<uint8_t>(Instruction), static_cast<uint8_t>(slot), write, value};
  Slot& s = Slots[slot];
  if (!s.Accessed) {
    s.Accessed = true;
    s.ReadFirst = !write;
  }
  s.Written = s.Written || write;
}

uint8_t ReadByte(int index, uint8_t* byte) {
  const int slot = SlotFor(index, byte);
  if (slot >= 0) Note(slot, false, 0);
  return *byte;
}

void WriteByte(int index, uint8_t* byte, uint8_t value) {
  const int slot = SlotFor(index, byte);
  if (slot < 0) return;
  *byte = value;
  Note(slot, true, value);
}

// A register whose access changes I/O state: its bytes are read, the real
// access is made, and whichever of them changed counts as written.
uint8_t StatusOnTrial() {
  const int slot = SlotFor(IoBase + StatusByte, &nes_ppu::PpuRegisters[nes_ppu::PpuStatus]);
  if (slot < 0) return 0;
  Note(slot, false, 0);
  const uint8_t value = nes_ppu::ReadStatus();
  if (nes_ppu::PpuRegisters[nes_ppu::PpuStatus] != value) Note(slot, true, nes_ppu::PpuRegisters[nes_ppu::PpuStatus]);
  return value;
}

uint8_t PadOnTrial(int pad) {
  const int state = SlotFor(IoBase + PadState0 + pad, &input::PadState[pad]);
  const int shift = SlotFor(IoBase + PadShift0 + pad, &input::PadShift[pad]);
  if (state < 0 || shift < 0) return 0;
  Note(state, false, 0);
  Note(shift, false, 0);
  const uint8_t value = input::ReadPad(pad);
  Note(shift, true, input::PadShift[pad]);
  return value;
}

void StrobeOnTrial(uint8_t value) {
  const int strobe = SlotFor(IoBase + SoundRegisters + 0x16, &nes::IoRegisters[0x16]);
  const int shift0 = SlotFor(IoBase + PadShift0, &input::PadShift[0]);
  const int shift1 = SlotFor(IoBase + PadShift1, &input::PadShift[1]);
  if (strobe < 0 || shift0 < 0 || shift1 < 0) return;
  Note(strobe, false, 0);
  const uint8_t before[2] = {input::PadShift[0], input::PadShift[1]};
  nes::IoWrite(0x4016, value);
  Note(strobe, true, value);
  if (input::PadShift[0] != before[0]) Note(shift0, true, input::PadShift[0]);
  if (input::PadShift[1] != before[1]) Note(shift1, true, input::PadShift[1]);
}

// The address space as a trial sees it.
namespace trial {

inline uint8_t CpuFetch(uint16_t address) {
  const unsigned page = address >> 11;
  if (page < 4) return ReadByte(address & 0x07FF, &nes::WorkRam[address & 0x07FF]);
  if (page >= 12) {
    PageMask |= 1u << page;
    if (page < 16) {
      // Cartridge RAM: its bytes are inputs like those of work RAM.
      if (nes::FetchPages[page] != nes::Biased(nes::SaveRam, 0x6000)) {
        Spoiled = true;
        return 0;
      }
      return ReadByte(SaveBase + (address & 0x1FFF), &nes::SaveRam[address & 0x1FFF]);
    }
  }
  return nes::CpuFetch(address);
}

inline uint16_t CpuFetch16(uint16_t address) {
  const uint8_t low = CpuFetch(address);
  return static_cast<uint16_t>(low | CpuFetch(static_cast<uint16_t>(address + 1)) << 8);
}

inline uint8_t IoRead(uint16_t address) {
  switch (address) {
    case 0x2002: return StatusOnTrial();
    case 0x2007: Spoiled = true; return 0;  // moves the VRAM address
    case 0x4014: return nes::IoRead(address);
    case 0x4016: return PadOnTrial(0);
    case 0x4017: return PadOnTrial(1);
    default:
      if (address >= 0x4000 && address <= 0x4015) {
        return ReadByte(IoBase + SoundRegisters + (address - 0x4000), &nes::IoRegisters[address - 0x4000]);
      }
      return nes::IoRead(address);  // a constant
  }
}

inline uint8_t CpuRead(uint16_t address) {
  switch (address >> 13) {
    case 0: return ReadByte(address & 0x07FF, &nes::WorkRam[address & 0x07FF]);
    case 1:
    case 2: return IoRead(address);
    case 3: return ReadByte(SaveBase + (address & 0x1FFF), &nes::SaveRam[address & 0x1FFF]);
    default: WindowMask |= 1u << (address >> 13); return nes::PrgWindows[address >> 13][address];
  }
}

inline void CpuWrite(uint16_t address, uint8_t value) {
  if (Spoiled) return;
  switch (address >> 13) {
    case 0: WriteByte(address & 0x07FF, &nes::WorkRam[address & 0x07FF], value); return;
    case 3: WriteByte(SaveBase + (address & 0x1FFF), &nes::SaveRam[address & 0x1FFF], value); return;
    default:
      if (address == 0x4016) {
        StrobeOnTrial(value);
      } else {
        Spoiled = true;  // picture, sound, DMA or mapper: not on trial
      }
      return;
  }
}

#include "Vc6502/operations.inc"

}  // namespace trial

// Back at position 0: every byte read before it was written holds the value
// it had then. (Bytes written first may differ: the iteration sets them
// before it looks at them.)
bool LiveBytesAsFound() {
  for (int s = 0; s < SlotCount; ++s) {
    const Slot& slot = Slots[s];
    if (slot.Written && slot.ReadFirst && *slot.Byte != slot.Original) return false;
  }
  return true;
}

void Undo() {
  for (int s = SlotCount - 1; s >= 0; --s) *Slots[s].Byte = Slots[s].Original;
}

// Turns the trial's slots and accesses into the record of an iteration of
// `length` instructions; false when it has more bytes than a record holds.
bool Finish(RecordedLoop& loop, int length) {
  int changed[MaxSlots];
  loop.ChangedCount = 0;
  loop.InputCount = 0;
  for (int s = 0; s < SlotCount; ++s) {
    const Slot& slot = Slots[s];
    changed[s] = -1;
    if (!slot.Accessed) continue;
    if (slot.Written) {
      if (loop.ChangedCount == LoopBytes) return false;
      changed[s] = loop.ChangedCount;
      loop.Changed[loop.ChangedCount++] = slot.Byte;
    } else {
      if (loop.InputCount == LoopInputs) return false;
      loop.Input[loop.InputCount] = slot.Byte;
      loop.InputValue[loop.InputCount++] = slot.Original;
    }
  }
  loop.WindowCount = 0;
  for (int page = 12; page < 32; ++page) {
    if (!(PageMask & (1u << page))) continue;
    loop.Window[loop.WindowCount] = &nes::FetchPages[page];
    loop.WindowValue[loop.WindowCount++] = nes::FetchPages[page];
  }
  for (int window = 4; window < 8; ++window) {
    if (!(WindowMask & (1u << window))) continue;
    loop.Window[loop.WindowCount] = &nes::PrgWindows[window];
    loop.WindowValue[loop.WindowCount++] = nes::PrgWindows[window];
  }

  // Liveness and distance to the next write at each position, going back
  // twice round the iteration so that the next write is always known.
  const int count = loop.ChangedCount;
  int nextWrite[LoopBytes] = {};
  bool nextIsRead[LoopBytes] = {};
  for (int lap = 1; lap >= 0; --lap) {
    int e = AccessCount - 1;
    for (int k = length - 1; k >= 0; --k) {
      for (; e >= 0 && Accesses[e].Instruction == k; --e) {
        const int m = changed[Accesses[e].Slot];
        if (m < 0) continue;
        nextIsRead[m] = !Accesses[e].Write;
        if (Accesses[e].Write) nextWrite[m] = k + lap * length;
      }
      if (lap == 1) continue;
      uint32_t live = 0;
      for (int m = 0; m < count; ++m) {
        loop.Distance[k][m] = static_cast<uint8_t>(nextWrite[m] - k + 1);
        if (nextIsRead[m]) live |= 1u << m;
      }
      loop.Live[k] = live;
    }
  }

  // Values before each instruction. At position 0 a live byte has the value
  // it had; a dead one the value the iteration left in it last time round.
  uint8_t last[LoopBytes] = {};
  for (int e = 0; e < AccessCount; ++e) {
    const int m = changed[Accesses[e].Slot];
    if (m >= 0 && Accesses[e].Write) last[m] = Accesses[e].Value;
  }
  for (int s = 0; s < SlotCount; ++s) {
    const int m = changed[s];
    if (m >= 0) loop.Value[0][m] = (loop.Live[0] & (1u << m)) ? Slots[s].Original : last[m];
  }
  int e = 0;
  for (int k = 1; k < length; ++k) {
    std::memcpy(loop.Value[k], loop.Value[k - 1], static_cast<size_t>(count));
    for (; e < AccessCount && Accesses[e].Instruction == k - 1; ++e) {
      const int m = changed[Accesses[e].Slot];
      if (m >= 0 && Accesses[e].Write) loop.Value[k][m] = Accesses[e].Value;
    }
  }

  loop.Length = length;
  loop.Cost = loop.End[length - 1];
  loop.LowPc = 0xFFFF;
  loop.HighPc = 0;
  for (int k = 0; k < length; ++k) {
    const uint16_t pc = PackedPc(loop.State[k]);
    loop.LowPc = std::min(loop.LowPc, pc);
    loop.HighPc = std::max(loop.HighPc, pc);
  }
  loop.Expected = 0;
  std::memset(loop.FromBudget, 0, sizeof(int32_t) * static_cast<size_t>(length));  // budgets are above 0
  return true;
}

}  // namespace

bool RecordLoop(const CpuRegisters& cpu, RecordedLoop& loop) {
  loop.Length = 0;
  if (++Epoch == 0) {
    std::memset(Stamp, 0, sizeof Stamp);
    Epoch = 1;
  }
  SlotCount = 0;
  AccessCount = 0;
  PageMask = 0;
  WindowMask = 0;
  Spoiled = false;

  const uint64_t start = PackRegisters(cpu);
  CpuRegisters t = cpu;
  t.CycleBudget = 0;  // counts the trial's cycles, downwards
  int length = 0;
  for (int n = 0; n < LoopLength; ++n) {
    Instruction = n;
    loop.State[n] = PackRegisters(t);
    const uint8_t opcode = trial::CpuFetch(t.PC);
    t.PC = static_cast<uint16_t>(t.PC + 1);
    t.CycleBudget -= CycleTable[opcode];
    trial::Execute(t, opcode);
    loop.End[n] = -t.CycleBudget;
    if (Spoiled) break;
    if (PackRegisters(t) == start) {
      // Back with the same registers: one iteration if every byte it read
      // is as it found it; otherwise most likely a loop that counts in
      // memory, which never comes back.
      if (LiveBytesAsFound()) length = n + 1;
      break;
    }
  }
  const bool found = length > 0 && Finish(loop, length);
  Undo();
  if (!found) loop.Length = 0;
  return found;
}

int LoopPosition(const CpuRegisters& cpu, const RecordedLoop& loop) {
  if (loop.Length == 0 || cpu.PC < loop.LowPc || cpu.PC > loop.HighPc) return -1;
  const uint64_t key = PackRegisters(cpu);
  for (int j = 0; j < loop.Length; ++j) {
    if (loop.State[j] == key && InputsAsRecorded(loop, j)) return j;
  }
  return -1;
}

bool LoopRunsThrough(const RecordedLoop& loop, uint16_t pc) {
  if (loop.Length == 0 || pc < loop.LowPc || pc > loop.HighPc) return false;
  for (int j = 0; j < loop.Length; ++j) {
    if (PackedPc(loop.State[j]) == pc) return true;
  }
  return false;
}

void PlanSlice(const CpuRegisters& cpu, RecordedLoop& loop, int position) {
  // Cycles are counted from position 0 of the iteration the machine is in;
  // the slice ends at the first instruction whose end reaches `target`.
  const int length = loop.Length;
  const int32_t offset = position == 0 ? 0 : loop.End[position - 1];
  const int32_t target = offset + cpu.CycleBudget;
  const int32_t rounds = (target - 1) / loop.Cost;
  const int32_t rest = target - rounds * loop.Cost;
  const int last = static_cast<int>(std::lower_bound(loop.End, loop.End + length, rest) - loop.End);
  const int64_t executed = int64_t{rounds} * length + last - position + 1;
  // A byte keeps its value unless the slice reaches its next write.
  uint32_t sets = 0;
  for (int m = 0; m < loop.ChangedCount; ++m) {
    if (executed >= loop.Distance[position][m]) sets |= 1u << m;
  }
  loop.FromBudget[position] = cpu.CycleBudget;
  loop.Used[position] = rounds * loop.Cost + loop.End[last] - offset;
  loop.EndsAt[position] = static_cast<uint8_t>(last + 1 == length ? 0 : last + 1);
  loop.Sets[position] = sets;
}

bool WaitLoopPacer::Record(CpuRegisters& cpu) {
  RecordedLoop& trial = *Spare;
  if (!RecordLoop(cpu, trial)) return false;
  Spare = Kept;
  Kept = &trial;
  Trusted = true;
  ReplaySlice(cpu, trial, 0);
  return true;
}

bool WaitLoopPacer::Elsewhere(CpuRegisters& cpu) {
  RecordedLoop& kept = *Kept;
  if (kept.Length > 0 && cpu.PC >= kept.LowPc && cpu.PC <= kept.HighPc) {
    const int position = LoopPosition(cpu, kept);
    if (position >= 0) {
      ReplaySlice(cpu, kept, position);
      return true;
    }
    // Back in the kept loop with other values: most likely the same wait,
    // for the next frame, so it is recorded again without delay.
    if (Trusted && LoopRunsThrough(kept, cpu.PC)) {
      if (Record(cpu)) return true;
      Trusted = false;
      return false;
    }
  }
  if (Delay > 0) {
    --Delay;
    return false;
  }
  const uint64_t key = PackRegisters(cpu);
  uint64_t& seen = Seen[(key * 0x9E3779B97F4A7C15ull) >> 58];
  if (seen != key) {
    if (seen != (key | Failed)) seen = key;
    return false;
  }
  if (Record(cpu)) {
    Backoff = 0;
    return true;
  }
  seen = key | Failed;
  Backoff = std::min(Backoff * 2 + 1, MaxDelay);
  Delay = Backoff;
  return false;
}

}  // namespace Vc6502
