// The CPU address space: every access of the 6502 goes through these.
#pragma once
#include <array>
#include <cstdint>

namespace nes {

// The I/O ports, $2000-$5FFF: the one table of what a read or a write of
// each address does. $2000-$2007 and $4000-$4017 have a row each; every
// other address shares the first row (reads $FF, writes ignored) until a
// port of its own is added there.
//
// A row also says what each access touches, for code that runs accesses on
// trial and undoes them afterwards (the CPU's wait-loop trial): the machine
// bytes it only looks at and the bytes it may change. Its result and the
// new values depend on those bytes and on the value written alone, and it
// changes no other byte. An access that is not described (it moves the
// VRAM address, sends a note, copies sprite memory, or does something
// nobody wrote down) cannot run on trial.
struct PortAccess {
  static constexpr int MostBytes = 3;
  bool Described = false;
  uint8_t* Looks[MostBytes] = {};    // null after the last
  uint8_t* Changes[MostBytes] = {};  // null after the last
};

// The accesses that busy programs make most have a path of their own in
// IoRead and IoWrite (nes/memory_inline.h), which does what the row's Read
// or Write does without a call through the row: the status read, a sound
// register read back, the pads, the scroll, the VRAM address and data, and
// the sound registers whose write only stores the byte. Call is every other
// access; a row whose Read or Write is replaced (AddIoPort) says Call.
enum class ReadPath : uint8_t { Call, Status, Register, PadOne, PadTwo };
enum class WritePath : uint8_t { Call, Scroll, VramAddress, VramData, SoundStore };

// The rows lie 256 bytes apart, a power of two, so that an access finds its
// row with a shift instead of a multiplication.
struct alignas(256) IoPort {
  uint8_t (*Read)(uint16_t address);
  void (*Write)(uint16_t address, uint8_t value);
  PortAccess OnRead, OnWrite;
  ReadPath Reads = ReadPath::Call;
  WritePath Writes = WritePath::Call;
};

constexpr int MostIoPorts = 64;
constexpr uint16_t IoFirst = 0x2000;
constexpr int IoAddresses = 0x4000;  // $2000-$5FFF
extern std::array<IoPort, MostIoPorts> IoPorts;
extern std::array<uint8_t, IoAddresses> IoPortOf;  // the row of each address, from $2000

// The paths of each address's row, from $2000, kept in step with the rows,
// so that an access with a path of its own needs one table read.
struct IoPaths {
  ReadPath Reads = ReadPath::Call;
  WritePath Writes = WritePath::Call;
};
extern std::array<IoPaths, IoAddresses> IoPathsOf;

__attribute__((always_inline)) inline const IoPort& PortAt(uint16_t address) {
  return IoPorts[IoPortOf[(address - IoFirst) & (IoAddresses - 1)]];
}
__attribute__((always_inline)) inline IoPaths PathsAt(uint16_t address) {
  return IoPathsOf[(address - IoFirst) & (IoAddresses - 1)];
}

// Gives `address` ($2000-$5FFF) a port of its own (a board's register,
// added by the board's init), or replaces its port. ResetIoPorts puts the
// console's own back: at power-on, and when a mapper is selected.
void AddIoPort(uint16_t address, const IoPort& port);
void ResetIoPorts();

// Decoded data read and write, for callers outside the run loops, which use
// the inline forms of nes/memory_inline.h.
uint8_t CpuRead(uint16_t address);
// Writes to $8000-$FFFF go to the mapper only.
void CpuWrite(uint16_t address, uint8_t value);

// The program stream's view of the address space in 2 KB pages, biased like
// the windows: the byte at a is FetchPages[a >> 11][a]. Pages 0-3 show the
// work RAM (its four mirrors), pages 4-11 ($2000-$5FFF, where program code
// does not run) a page of $FF, and pages 12-31 the PRG windows 3-7, kept in
// step by SetPrgWindow.
extern const uint8_t* FetchPages[32];

// Sets PrgWindows[window] and the fetch pages it covers; every change of a
// PRG window goes through here, and counts in PrgWindowChanges (which a
// reader of the fetch pages may compare with the count it last saw).
void SetPrgWindow(int window, uint8_t* pointer);
extern uint32_t PrgWindowChanges;

// The program-stream read: no I/O side effects, no decoding, no branch.
__attribute__((always_inline)) inline uint8_t CpuFetch(uint16_t address) {
  const unsigned a = address;
  return FetchPages[a >> 11][a];
}

// The two program bytes at address and address + 1, low byte first: one
// page look-up unless the second byte is on the next page.
__attribute__((always_inline)) inline uint16_t CpuFetch16(uint16_t address) {
  const unsigned a = address;
  if ((a & 0x7FF) == 0x7FF) return static_cast<uint16_t>(CpuFetch(address) | CpuFetch(static_cast<uint16_t>(a + 1)) << 8);
  const uint8_t* page = FetchPages[a >> 11];
  return static_cast<uint16_t>(page[a] | page[a + 1] << 8);
}

}  // namespace nes
