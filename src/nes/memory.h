// The CPU address space: every access of the 6502 goes through these.
#pragma once
#include <array>
#include <cstdint>

#include "input/joypad.h"
#include "nes/areas.h"
#include "nes/bank_windows.h"
#include "nes/io_registers.h"
#include "nes_mmc/mapper.h"
#include "nes_ppu/ppu.h"
#include "snd/sound.h"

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
// IoRead and IoWrite below, which does what the row's Read or Write does
// without a call through the row: the status read, a sound register read
// back, the pads, the scroll, the VRAM address and data, and the sound
// registers whose write only stores the byte. Call is every other access;
// a row whose Read or Write is replaced (AddIoPort) says Call.
enum class ReadPath : uint8_t { Call, Status, Register, PadOne, PadTwo };
enum class WritePath : uint8_t { Call, Scroll, VramAddress, VramData, SoundStore };

struct IoPort {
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

__attribute__((always_inline)) inline const IoPort& PortAt(uint16_t address) {
  return IoPorts[IoPortOf[(address - IoFirst) & (IoAddresses - 1)]];
}

// An access through the port's path of its own; false (and nothing done)
// when it has none and the access goes through its Read or Write.
__attribute__((always_inline)) inline bool ReadByPath(const IoPort& port, uint16_t address, uint8_t& value) {
  switch (port.Reads) {
    case ReadPath::Status: value = nes_ppu::ReadStatus(); return true;
    case ReadPath::Register: value = IoRegister(address); return true;
    case ReadPath::PadOne: value = input::ReadPad(0); return true;
    case ReadPath::PadTwo: value = input::ReadPad(1); return true;
    case ReadPath::Call: break;
  }
  return false;
}
__attribute__((always_inline)) inline bool WriteByPath(const IoPort& port, uint16_t address, uint8_t value) {
  switch (port.Writes) {
    case WritePath::Scroll: nes_ppu::WriteScroll(value); return true;
    case WritePath::VramAddress: nes_ppu::WriteAddress(value); return true;
    case WritePath::VramData: nes_ppu::WriteData(value); return true;
    case WritePath::SoundStore: snd::StoreSoundRegister(address, value); return true;
    case WritePath::Call: break;
  }
  return false;
}

__attribute__((always_inline)) inline uint8_t IoRead(uint16_t address) {
  const IoPort& port = PortAt(address);
  uint8_t value;
  if (ReadByPath(port, address, value)) return value;
  return port.Read(address);
}
__attribute__((always_inline)) inline void IoWrite(uint16_t address, uint8_t value) {
  const IoPort& port = PortAt(address);
  if (!WriteByPath(port, address, value)) port.Write(address, value);
}

// Gives `address` ($2000-$5FFF) a port of its own (a board's register,
// added by the board's init), or replaces its port. ResetIoPorts puts the
// console's own back: at power-on, and when a mapper is selected.
void AddIoPort(uint16_t address, const IoPort& port);
void ResetIoPorts();

// Decoded data read.
__attribute__((always_inline)) inline uint8_t CpuRead(uint16_t address) {
  switch (address >> 13) {
    case 0: return WorkRam[address & 0x07FF];
    case 1:
    case 2: return IoRead(address);
    case 3: return SaveRam[address & 0x1FFF];
    default: return PrgWindows[address >> 13][address];
  }
}

// Decoded write; writes to $8000-$FFFF go to the mapper only.
__attribute__((always_inline)) inline void CpuWrite(uint16_t address, uint8_t value) {
  switch (address >> 13) {
    case 0: WorkRam[address & 0x07FF] = value; return;
    case 1:
    case 2: IoWrite(address, value); return;
    case 3: SaveRam[address & 0x1FFF] = value; return;
    default: nes_mmc::MapperWrite(address, value); return;
  }
}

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
