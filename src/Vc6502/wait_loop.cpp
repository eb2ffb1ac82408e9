#include "Vc6502/wait_loop.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "nes/memory_inline.h"
#include "nes_ppu/sequencer_inline.h"

namespace Vc6502 {
namespace {

// Every byte of RAM a trial can touch has a number: work RAM, then
// cartridge RAM. The I/O bytes that the ports' accesses touch are found by
// their address among those the trial has touched so far.
constexpr int SaveBase = 0x800;
constexpr int ByteSpace = SaveBase + 0x2000;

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

// The I/O bytes touched in this trial and their slots.
constexpr int MostIoBytes = 16;
uint8_t* IoBytes[MostIoBytes];
uint8_t IoSlots[MostIoBytes];
int IoByteCount = 0;

int IoSlotFor(uint8_t* byte) {
  // A port may also touch RAM: such a byte keeps the number of its own.
  if (byte >= nes::WorkRam && byte < nes::WorkRam + 0x800) return SlotFor(static_cast<int>(byte - nes::WorkRam), byte);
  if (byte >= nes::SaveRam && byte < nes::SaveRam + 0x2000) {
    return SlotFor(SaveBase + static_cast<int>(byte - nes::SaveRam), byte);
  }
  for (int i = 0; i < IoByteCount; ++i) {
    if (IoBytes[i] == byte) return IoSlots[i];
  }
  if (IoByteCount == MostIoBytes || SlotCount == MaxSlots) {
    Spoiled = true;
    return -1;
  }
  Slots[SlotCount] = Slot{byte, *byte, false, false, false};
  IoBytes[IoByteCount] = byte;
  IoSlots[IoByteCount++] = static_cast<uint8_t>(SlotCount);
  return SlotCount++;
}

// An access of an I/O port, as the port table describes it: the bytes it
// looks at and those it may change are read (the new values depend on the
// old ones), the real access is made, and whichever of the bytes it may
// change did change counts as written. (One it left as it was needs no
// write: its value there is already part of the record.) An access the
// table does not describe ends the trial.
template <typename Access>
auto OnTrial(const nes::PortAccess& effect, Access access) -> decltype(access()) {
  using Result = decltype(access());
  constexpr int most = nes::PortAccess::MostBytes;
  if (!effect.Described) {
    Spoiled = true;
    return Result();
  }
  for (uint8_t* const* list : {effect.Looks, effect.Changes}) {
    for (int i = 0; i < most && list[i]; ++i) {
      const int slot = IoSlotFor(list[i]);
      if (slot < 0) return Result();
      Note(slot, false, 0);
    }
  }
  int changes = 0;
  uint8_t before[most];
  for (; changes < most && effect.Changes[changes]; ++changes) before[changes] = *effect.Changes[changes];
  auto noteChanges = [&] {
    for (int i = 0; i < changes; ++i) {
      if (*effect.Changes[i] != before[i]) Note(IoSlotFor(effect.Changes[i]), true, *effect.Changes[i]);
    }
  };
  if constexpr (std::is_void_v<Result>) {
    access();
    noteChanges();
  } else {
    const Result value = access();
    noteChanges();
    return value;
  }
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
  const nes::IoPort& port = nes::PortAt(address);
  return OnTrial(port.OnRead, [&] { return port.Read(address); });
}

inline void IoWrite(uint16_t address, uint8_t value) {
  const nes::IoPort& port = nes::PortAt(address);
  OnTrial(port.OnWrite, [&] { port.Write(address, value); });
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
    case 1:
    case 2: IoWrite(address, value); return;
    default: Spoiled = true; return;  // the mapper: not on trial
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
        loop.Distance[k][m] = static_cast<uint16_t>(nextWrite[m] - k + 1);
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
  std::fill(std::begin(loop.PcFirst), std::end(loop.PcFirst), int16_t{-1});
  for (int k = length - 1; k >= 0; --k) {
    const uint16_t pc = PackedPc(loop.State[k]);
    loop.LowPc = std::min(loop.LowPc, pc);
    loop.HighPc = std::max(loop.HighPc, pc);
    int16_t& first = loop.PcFirst[RecordedLoop::PcBucket(pc)];
    loop.PcNext[k] = first;
    first = static_cast<int16_t>(k);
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
  IoByteCount = 0;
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
    if (n == LoopLength / 2 - 1 && !LiveBytesAsFound()) break;
  }
  const bool found = length > 0 && Finish(loop, length);
  Undo();
  if (!found) loop.Length = 0;
  return found;
}

int LoopPosition(uint64_t key, const RecordedLoop& loop) {
  const uint16_t pc = PackedPc(key);
  if (loop.Length == 0 || pc < loop.LowPc || pc > loop.HighPc) return -1;
  for (int j = loop.PcFirst[RecordedLoop::PcBucket(pc)]; j >= 0; j = loop.PcNext[j]) {
    if (loop.State[j] == key && InputsAsRecorded(loop, j)) return j;
  }
  return -1;
}

bool LoopRunsThrough(const RecordedLoop& loop, uint16_t pc) {
  if (loop.Length == 0 || pc < loop.LowPc || pc > loop.HighPc) return false;
  for (int j = loop.PcFirst[RecordedLoop::PcBucket(pc)]; j >= 0; j = loop.PcNext[j]) {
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

WaitLoopPacer RunLoopPacer;

void WaitLoopPacer::Forget() {
  Delay = 0;
  Backoff = 0;
  SelfJump = -1;
  Trusted = false;
  std::memset(Seen, 0, sizeof Seen);
  std::memset(SeenWhen, 0, sizeof SeenWhen);
  Starts = 0;
  std::memset(FailedKey, 0, sizeof FailedKey);
  Loops[0].Length = 0;
  Loops[1].Length = 0;
}

void ForgetWaitLoops() { RunLoopPacer.Forget(); }

void WaitLoopPacer::QuietSlices(CpuRegisters& cpu) {
  const int lines = nes_ppu::QuietLinesAhead();
  if (SelfJumped) {
    // Every slice charged alike, from the full budget.
    for (int n = 0; n < lines; ++n) nes_ppu::QuietLine();
    if (lines == 0) return;
    cpu.CycleBudget = cpu.CyclesPerLine;
    ChargeSelfJump(cpu);
    return;
  }
  RecordedLoop& kept = *Kept;
  for (int n = 0; n < lines; ++n) {
    nes_ppu::QuietLine();
    cpu.CycleBudget = cpu.CyclesPerLine;
    ReplaySlice(cpu, kept, kept.Expected);
  }
}

bool WaitLoopPacer::Record(CpuRegisters& cpu, uint64_t key) {
  const size_t slot = (key * 0xC2B2AE3D27D4EB4Full) >> 56;
  if (FailedKey[slot] == (key | Failed) && Starts - FailedAt[slot] < FailedFor) return false;
  ++Trials;
  RecordedLoop& trial = *Spare;
  if (!RecordLoop(cpu, trial)) {
    // A trial that read a port and then came to something it cannot do on
    // trial most likely found the wait already over (the flag it waits for
    // up) and went on: no reason to pass these registers by next time.
    if (IoByteCount == 0 || !Spoiled) {
      FailedKey[slot] = key | Failed;
      FailedAt[slot] = Starts;
    }
    return false;
  }
  Spare = Kept;
  Kept = &trial;
  Trusted = true;
  ReplaySlice(cpu, trial, 0);
  return true;
}

WaitLoopPacer::Decision WaitLoopPacer::Elsewhere(uint64_t key) {
  ++Starts;
  const RecordedLoop& kept = *Kept;
  const uint16_t pc = PackedPc(key);
  if (kept.Length > 0 && pc >= kept.LowPc && pc <= kept.HighPc) {
    const int position = LoopPosition(key, kept);
    if (position >= 0) return {Decision::Replay, position};
    // Back in the kept loop with other values: most likely the same wait,
    // for the next frame, so it is recorded again without delay.
    if (Trusted && LoopRunsThrough(kept, pc)) return {Decision::RecordAgain};
  }
  if (Delay > 0) {
    --Delay;
    return {};
  }
  return SeenBefore(key);
}

bool WaitLoopPacer::Carry(CpuRegisters& cpu, const Decision& decision) {
  SelfJumped = false;
  switch (decision.What) {
    case Decision::Run: return false;
    case Decision::SelfJump:
      // Where the run loop's JMP handler charged a jump to itself, the
      // slice is charged at once while the code is still that jump.
      SelfJumped = JumpsToItself(cpu.PC);
      if (SelfJumped) ChargeSelfJump(cpu);
      return SelfJumped;
    case Decision::Replay: ReplaySlice(cpu, *Kept, decision.Position); return true;
    case Decision::RecordAgain:
      if (Record(cpu, PackRegisters(cpu))) return true;
      Trusted = false;
      return false;
    case Decision::RecordSeen: {
      const uint64_t key = PackRegisters(cpu);
      if (Record(cpu, key)) {
        Backoff = 0;
        return true;
      }
      *decision.Slot = key | Failed;
      Backoff = std::min(Backoff * 2 + 1, MaxDelay);
      Delay = Backoff;
      return false;
    }
  }
  return false;
}

}  // namespace Vc6502
