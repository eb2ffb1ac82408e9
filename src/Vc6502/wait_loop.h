// Wait loops carried out at once. A program that waits for the next frame,
// for the sprite-0 flag or for a button spends most of its slices going
// round a loop that leaves the machine as it found it. At the start of a
// slice the run loop can record one iteration of such a loop on trial, and
// while the machine stays in it, every slice is then finished in one step
// from the record: the registers, the bytes the loop changes and the budget
// are set to what the interpreter would have left at the slice's end.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "nes/memory.h"
#include "Vc6502/cpu.h"

namespace Vc6502 {

constexpr int LoopLength = 256;  // instructions in one iteration, at most
constexpr int LoopBytes = 32;    // bytes the iteration changes, at most
constexpr int LoopInputs = 64;   // bytes it only reads, at most
constexpr int LoopWindows = 24;  // program and data windows it reads through, at most

// The registers A, P, X, Y, S and PC as one value: the first eight bytes of
// the record without the padding byte.
static_assert(offsetof(CpuRegisters, A) == 0 && offsetof(CpuRegisters, P) == 1 && offsetof(CpuRegisters, X) == 2 &&
              offsetof(CpuRegisters, Y) == 3 && offsetof(CpuRegisters, S) == 4 && offsetof(CpuRegisters, PC) == 6 &&
              std::endian::native == std::endian::little);
constexpr uint64_t RegisterBits = 0xFFFF00FFFFFFFFFFull;
inline uint64_t PackRegisters(const CpuRegisters& cpu) {
  uint64_t v;
  std::memcpy(&v, &cpu, sizeof v);
  return v & RegisterBits;
}
inline void UnpackRegisters(CpuRegisters& cpu, uint64_t v) { std::memcpy(&cpu, &v, sizeof v); }
inline uint16_t PackedPc(uint64_t v) { return static_cast<uint16_t>(v >> 48); }

// One iteration of a loop that leaves the machine as it found it: the
// machine at each of its positions (before each of its instructions) and
// what the iteration depends on. Because every iteration repeats the first,
// the machine at any position is a function of that position alone, as
// long as the inputs keep their values.
struct RecordedLoop {
  int Length = 0;    // instructions in one iteration; 0: nothing recorded
  int32_t Cost = 0;  // cycles of one iteration, taken branches included
  uint16_t LowPc = 0, HighPc = 0;
  int Expected = 0;  // the position the last replay ended on

  uint64_t State[LoopLength];  // PackRegisters before each instruction
  int32_t End[LoopLength];     // cycles from position 0 to the end of each instruction

  // The positions by PC: PcFirst[PcBucket(pc)] is the first position whose
  // PC falls in that bucket, PcNext[j] the next one after j (-1 after the
  // last), in order of position.
  static constexpr int PcBuckets = 512;
  static int PcBucket(uint16_t pc) { return pc & (PcBuckets - 1); }
  int16_t PcFirst[PcBuckets];
  int16_t PcNext[LoopLength];

  // Bytes it only reads (RAM, pad states, sound registers, the status byte
  // when no read changes it), and the window pointers the program stream
  // and data reads go through.
  int InputCount = 0;
  int WindowCount = 0;
  const uint8_t* Input[LoopInputs];
  uint8_t InputValue[LoopInputs];
  const uint8_t* const* Window[LoopWindows];
  const uint8_t* WindowValue[LoopWindows];

  // Bytes the iteration changes: work RAM and cartridge RAM (stack pushes
  // included), the picture status byte, the pad shift positions and the
  // strobe byte. At each position a byte is either live (read before it is
  // next written; its value then must be Value) or dead (written first; its
  // value there does not matter, and it keeps it until the write).
  int ChangedCount = 0;
  uint8_t* Changed[LoopBytes];
  uint32_t Live[LoopLength];                // the live bytes at each position, one bit per byte
  uint8_t Value[LoopLength][LoopBytes];     // each byte's value before each instruction
  uint16_t Distance[LoopLength][LoopBytes];  // instructions from each position to the byte's next write, inclusive

  // The last replay from each position: the budget it started with, the
  // position it ended on, the cycles it used and the bytes it set. Slices
  // of the same length that start at the same position end alike.
  int32_t FromBudget[LoopLength];
  int32_t Used[LoopLength];
  uint8_t EndsAt[LoopLength];
  uint32_t Sets[LoopLength];
};

// Runs the instructions at cpu.PC on trial, at most LoopLength of them,
// looking for a return to cpu.PC with the registers and every live byte as
// they are now. Stores to work RAM and cartridge RAM, reads of $2002, the
// sound registers and the pad ports, and the pad strobe are allowed on
// trial; any other store or I/O access, and a return to the registers it
// started with while a byte it read has changed, end the trial. The
// machine is left as it was. On success `loop` holds the iteration, with
// cpu as position 0.
bool RecordLoop(const CpuRegisters& cpu, RecordedLoop& loop);

// Whether every input, window and live byte is as recorded at `position`.
inline bool InputsAsRecorded(const RecordedLoop& loop, int position) {
  for (int i = 0; i < loop.InputCount; ++i) {
    if (*loop.Input[i] != loop.InputValue[i]) return false;
  }
  for (int w = 0; w < loop.WindowCount; ++w) {
    if (*loop.Window[w] != loop.WindowValue[w]) return false;
  }
  const uint8_t* value = loop.Value[position];
  for (uint32_t live = loop.Live[position]; live != 0; live &= live - 1) {
    const int m = std::countr_zero(live);
    if (*loop.Changed[m] != value[m]) return false;
  }
  return true;
}

// The position of the loop the machine is at (its registers packed), with
// every input, live byte and window as recorded there; -1 when there is
// none.
int LoopPosition(uint64_t key, const RecordedLoop& loop);
inline int LoopPosition(const CpuRegisters& cpu, const RecordedLoop& loop) { return LoopPosition(PackRegisters(cpu), loop); }

// Whether some position of the loop has this PC.
bool LoopRunsThrough(const RecordedLoop& loop, uint16_t pc);

// Works out a slice from `position` with the budget cpu has and keeps it
// in the loop's replay table.
void PlanSlice(const CpuRegisters& cpu, RecordedLoop& loop, int position);

// Carries out the rest of the slice from `position` (where the machine is,
// with its inputs as recorded): the slice ends on the first instruction that
// leaves the budget at 0 or below, as in the interpreter, and the
// registers, the changed bytes and the budget are set as it leaves them.
inline void ReplaySlice(CpuRegisters& cpu, RecordedLoop& loop, int position) {
  if (loop.FromBudget[position] != cpu.CycleBudget) PlanSlice(cpu, loop, position);
  const int end = loop.EndsAt[position];
  const uint8_t* value = loop.Value[end];
  for (uint32_t sets = loop.Sets[position]; sets != 0; sets &= sets - 1) {
    const int m = std::countr_zero(sets);
    *loop.Changed[m] = value[m];
  }
  const int32_t budget = cpu.CycleBudget - loop.Used[position];
  UnpackRegisters(cpu, loop.State[end]);
  cpu.CycleBudget = budget;
  loop.Expected = end;
}

// How the threaded run loop uses the records at each slice start. While
// the machine is at a position of the kept loop, the slice is replayed.
// Otherwise a new loop is recorded: at once when the program is back in
// the kept loop with other values (the same loop waiting for the next
// frame), else when the registers at this slice start are those of an
// earlier slice start not long before (a loop brings them round again
// within a few slice starts; a program busy with real work seldom does, and
// a busy frame's work, which brings them round once a frame, is no wait)
// and the delay after the last miss has passed.
// Registers from which a trial found nothing are not tried again for a
// while (FailedFor slice starts outside the kept loop, some 30 frames of
// busy slices): a game's frame of real work brings the same registers
// round at the same slice start every frame. Not so after a trial that
// read an I/O port and then came to an access it cannot make on trial: it
// most likely found the flag it waits for (the picture status) already up
// and went on, and at the same registers next frame it waits again.
struct WaitLoopPacer {
  static constexpr int MaxDelay = 63;
  static constexpr int SeenSize = 64;
  static constexpr int FailedSize = 256;
  static constexpr uint32_t FailedFor = 8192;
  static constexpr uint32_t SeenWithin = 128;
  static constexpr uint64_t Failed = uint64_t{1} << 40;  // in the padding byte of a packed value
  int Delay = 0;
  int Backoff = 0;
  int SelfJump = -1;     // where the JMP handler last charged a jump to itself
  bool Trusted = false;  // the last trial at a position of the kept loop found a loop
  uint64_t Seen[SeenSize] = {};  // registers at recent slice starts (with Failed after a miss)
  uint32_t SeenWhen[SeenSize] = {};  // Starts when each was seen
  uint32_t Starts = 0;           // slice starts outside the kept loop so far
  uint64_t FailedKey[FailedSize] = {};  // registers of failed trials (with Failed, so never 0)
  uint32_t FailedAt[FailedSize] = {};   // Starts at each failure
  RecordedLoop Loops[2];
  RecordedLoop* Kept = &Loops[0];   // the kept loop
  RecordedLoop* Spare = &Loops[1];  // where trials record

  int Trials = 0;  // loops tried so far (a figure for tests)

  WaitLoopPacer() = default;
  WaitLoopPacer(const WaitLoopPacer&) = delete;
  WaitLoopPacer& operator=(const WaitLoopPacer&) = delete;

  // Back to what a new pacer knows: no record, no slice start seen.
  void Forget();

  // What a slice start comes to, decided from the registers (packed) and
  // the machine's memory alone: the slice run instruction by instruction,
  // replayed from a position of the kept loop, charged as the jump to
  // itself the run loop found there, or a trial (a loop recorded again
  // where the program is back in the kept loop, or one from registers seen
  // before).
  struct Decision {
    enum Kind : uint8_t { Run, Replay, SelfJump, RecordAgain, RecordSeen } What = Run;
    int Position = 0;          // Replay
    uint64_t* Slot = nullptr;  // RecordSeen: where the registers were seen
  };
  // A replay needs a PC near the kept loop, so the decision is the same in
  // either order of the first two looks. A program away from the kept loop
  // (one busy with real work) is best ruled out by the PC's range at once;
  // ExpectedFirst looks at the expected position first, the order the
  // slice start after a scanline step measures best with.
  template <bool ExpectedFirst = false>
  Decision Decide(uint64_t key, int32_t budget) {
    if (budget <= 0) return {};
    const uint16_t pc = PackedPc(key);
    if (pc == SelfJump) return {Decision::SelfJump};
    const RecordedLoop& kept = *Kept;
    if (ExpectedFirst && kept.Length > 0 && kept.State[kept.Expected] == key && InputsAsRecorded(kept, kept.Expected)) {
      return {Decision::Replay, kept.Expected};
    }
    if (NearKept(pc)) {
      if (!ExpectedFirst && kept.State[kept.Expected] == key && InputsAsRecorded(kept, kept.Expected)) {
        return {Decision::Replay, kept.Expected};
      }
      return Elsewhere(key);
    }
    // What Elsewhere does when the program is away from the kept loop: a
    // trial from registers seen at an earlier slice start once the delay
    // after a miss has passed.
    ++Starts;
    if (Delay > 0) {
      --Delay;
      return {};
    }
    return SeenBefore(key);
  }
  // Whether Decide comes to Run at this PC whatever the other registers
  // (the budget spent, or the delay after a miss lasting while the program
  // is away from the kept loop); if so, counted as Decide counts it. The
  // run loop asks this before it packs the registers.
  bool RunsAnyway(uint16_t pc, int32_t budget) {
    if (budget <= 0) return true;
    if (Delay == 0 || pc == SelfJump || NearKept(pc)) return false;
    ++Starts;
    --Delay;
    return true;
  }
  // Carries a decision out on the machine: true when the slice is finished.
  bool Carry(CpuRegisters& cpu, const Decision& decision);

  // At a slice start: true when it finished the slice.
  bool SliceStart(CpuRegisters& cpu) {
    const Decision decision = Decide<true>(PackRegisters(cpu), cpu.CycleBudget);
    return decision.What != Decision::Run && Carry(cpu, decision);
  }

  // After a slice SliceStart finished: the quiet lines that follow
  // (nes_ppu::QuietLinesAhead), each with its slice finished the same way,
  // as the scanline step and SliceStart would do them one after another.
  void QuietSlices(CpuRegisters& cpu);

  // A JMP absolute to its own address. The repeated jump changes nothing
  // but the budget, three cycles at a time, down to between -2 and 0.
  static bool JumpsToItself(uint16_t pc) {
    return nes::CpuFetch(pc) == 0x4C && nes::CpuFetch16(static_cast<uint16_t>(pc + 1)) == pc;
  }
  static void ChargeSelfJump(CpuRegisters& cpu) {
    constexpr int32_t cost = CycleTable[0x4C];
    cpu.CycleBudget -= (cpu.CycleBudget + cost - 1) / cost * cost;
  }

 private:
  bool SelfJumped = false;  // the last slice SliceStart finished was a jump to itself

  // Whether some position of the kept loop may have this PC: it lies in
  // the loop's range and in a bucket of its positions. Every position the
  // kept loop has, the expected one too, passes.
  bool NearKept(uint16_t pc) const {
    const RecordedLoop& kept = *Kept;
    return kept.Length > 0 && pc >= kept.LowPc && pc <= kept.HighPc && kept.PcFirst[RecordedLoop::PcBucket(pc)] >= 0;
  }
  Decision Elsewhere(uint64_t key);
  // A trial when the registers are those of a recent slice start.
  Decision SeenBefore(uint64_t key) {
    const size_t slot = (key * 0x9E3779B97F4A7C15ull) >> 58;
    uint64_t& seen = Seen[slot];
    if (seen != key || Starts - SeenWhen[slot] > SeenWithin) {
      if (seen != (key | Failed)) {
        seen = key;
        SeenWhen[slot] = Starts;
      }
      return {};
    }
    return {Decision::RecordSeen, 0, &seen};
  }
  // Records a loop from the registers unless a trial from them failed not
  // long ago; true when it did, and then the slice is finished.
  bool Record(CpuRegisters& cpu, uint64_t key);
};

// The pacer of the threaded run loop, which starts it afresh. A record
// holds for the machine, not for the run loop that made it, so a run loop
// entered from inside another's message pump shares it with that one.
extern WaitLoopPacer RunLoopPacer;

// Drops every record. A record checks the window pointers its program and
// data are read through, not the bytes behind them: whenever those bytes
// may change without a window moving (a cartridge freed, another loaded,
// most likely into the same memory), the records must go.
void ForgetWaitLoops();

}  // namespace Vc6502
