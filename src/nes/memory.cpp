/*
 * Routes CPU accesses through tables. SetPrgWindow keeps the 2 KB FetchPages in step with the 8 KB
 * PrgWindows, so a window changed without it would leave the old bank in FetchPages. For I/O,
 * IoPortOf turns an address into a row of IoPorts, and IoPathsOf repeats that port's paths for
 * each address; AddIoPort and ResetIoPorts change these tables together.
 */
#include "nes/memory.h"

#include <cstring>
#include <stdexcept>

#include "input/joypad.h"
#include "nes/memory_inline.h"
#include "nes_ppu/ppu.h"
#include "snd/sound.h"

namespace nes {

namespace {
uint8_t NoCodePage[0x800];

// Fills the pages that no bank window sets. Address $0800 lies in page 1, whose pointer is biased
// by $0800 and so lands on WorkRam[0]: the same 2 KB appear four times up to $1FFF. Pages 4-11
// ($2000-$5FFF) share one block of $FF bytes.
struct FetchPagesStart {
  FetchPagesStart(const uint8_t** pages) {
    std::memset(NoCodePage, 0xFF, sizeof NoCodePage);
    for (int page = 0; page < 4; ++page) pages[page] = Biased(WorkRam, static_cast<uint16_t>(page << 11));
    for (int page = 4; page < 12; ++page) pages[page] = Biased(NoCodePage, static_cast<uint16_t>(page << 11));
  }
};
}  // namespace

const uint8_t* FetchPages[32];
static FetchPagesStart StartFetchPages(FetchPages);

uint32_t PrgWindowChanges = 0;

// The pointer must already be biased by the window's base; being indexed with the full address, it
// then serves all four fetch pages unchanged. Window 4 ($8000) fills pages 16-19.
void SetPrgWindow(int window, uint8_t* pointer) {
  ++PrgWindowChanges;
  PrgWindows[window] = pointer;
  // Windows 0-2 keep their fixed fetch pages, and window 8 would start at page 32, past the
  // table's end.
  if (window < 3 || window > 7) return;
  for (int page = 4 * window; page < 4 * window + 4; ++page) FetchPages[page] = pointer;
}

namespace {

uint8_t OpenRead(uint16_t) { return 0xFF; }
void IgnoredWrite(uint16_t, uint8_t) {}
void SoundRegisterWrite(uint16_t address, uint8_t value) { snd::SoundWrite(address, value); }

constexpr PortAccess Nothing{true, {}, {}};  // touches no byte of the machine
constexpr PortAccess Undescribed{};

constexpr IoPort OpenPort{OpenRead, IgnoredWrite, Nothing, Nothing};

// A picture register $2000-$2007. Of their accesses only the status read
// is described: the rest move scroll, address and sprite state that a trial
// does not undo.
constexpr IoPort PicturePort(uint16_t address) {
  // These defaults suit a register that is only written: reading gives $FF and touches nothing.
  // Each case replaces just what differs.
  IoPort port{OpenRead, IgnoredWrite, Nothing, Undescribed};
  switch (address) {
    case 0x2000: port.Write = [](uint16_t, uint8_t v) { nes_ppu::PpuRegisters[nes_ppu::PpuControl] = v; }; break;
    case 0x2001: port.Write = [](uint16_t, uint8_t v) { nes_ppu::PpuRegisters[nes_ppu::PpuMask] = v; }; break;
    case 0x2002:
      port.Read = [](uint16_t) { return nes_ppu::ReadStatus(); };
      port.Write = IgnoredWrite;
      port.OnRead = {true, {}, {&nes_ppu::PpuRegisters[nes_ppu::PpuStatus]}};
      port.OnWrite = Nothing;
      port.Reads = ReadPath::Status;
      break;
    case 0x2003: port.Write = [](uint16_t, uint8_t v) { nes_ppu::PpuRegisters[nes_ppu::PpuSpriteAddress] = v; }; break;
    case 0x2004: port.Write = [](uint16_t, uint8_t v) { nes_ppu::WriteSpriteData(v); }; break;
    case 0x2005:
      port.Write = [](uint16_t, uint8_t v) { nes_ppu::WriteScroll(v); };
      port.Writes = WritePath::Scroll;
      break;
    case 0x2006:
      port.Write = [](uint16_t, uint8_t v) { nes_ppu::WriteAddress(v); };
      port.Writes = WritePath::VramAddress;
      break;
    case 0x2007:
      port.Read = [](uint16_t) { return nes_ppu::ReadData(); };
      port.Write = [](uint16_t, uint8_t v) { nes_ppu::WriteData(v); };
      port.OnRead = Undescribed;
      port.Writes = WritePath::VramData;
      break;
    default: break;
  }
  return port;
}

// A register $4000-$4017: sound, sprite DMA and the pads. A sound register
// reads back its byte (the status byte as the length counters left it);
// writes send notes, which a trial cannot take back.
constexpr IoPort RegisterPort(uint16_t address) {
  uint8_t* byte = &IoRegisters[address - 0x4000];
  IoPort port{[](uint16_t a) { return IoRegisters[a - 0x4000]; }, SoundRegisterWrite, {true, {byte}, {}}, Undescribed};
  port.Reads = ReadPath::Register;
  // Set before the switch, so that the cases below can override it.
  if (snd::StoresOnly(address)) port.Writes = WritePath::SoundStore;
  switch (address) {
    case 0x4014:
      port.Read = [](uint16_t) -> uint8_t { return 0; };
      port.Write = [](uint16_t, uint8_t v) { nes_ppu::SpriteDma(v); };
      port.OnRead = Nothing;
      // The Register path set above would stand for the stored byte, but this port reads as 0.
      port.Reads = ReadPath::Call;
      port.Writes = WritePath::Call;
      break;
    case 0x4016:
      port.Read = [](uint16_t) { return input::ReadPad(0); };
      port.Write = [](uint16_t, uint8_t v) {
        input::WriteStrobe(v);
        IoRegisters[0x16] = v;
      };
      port.Reads = ReadPath::PadOne;
      port.Writes = WritePath::Call;
      port.OnRead = {true, {&input::PadState[0]}, {&input::PadShift[0]}};
      // A falling edge of bit 0 puts both serial positions back to 0.
      port.OnWrite = {true, {}, {byte, &input::PadShift[0], &input::PadShift[1]}};
      break;
    case 0x4017:
      port.Read = [](uint16_t) { return input::ReadPad(1); };
      // Only reading is the pad's; writes to $4017 still go to the sound side.
      port.Reads = ReadPath::PadTwo;
      port.OnRead = {true, {&input::PadState[1]}, {&input::PadShift[1]}};
      break;
    default: break;
  }
  return port;
}

// Row 0 stays the open port, so an address whose map entry is 0 reads $FF and ignores writes.
constexpr int PictureRows = 1;                    // rows 1-8: $2000-$2007
constexpr int RegisterRows = PictureRows + 8;     // rows 9-32: $4000-$4017
constexpr int ConsoleRows = RegisterRows + 0x18;  // the first row free for added ports

constexpr std::array<IoPort, MostIoPorts> ConsolePorts() {
  std::array<IoPort, MostIoPorts> ports{};
  for (IoPort& port : ports) port = OpenPort;
  for (int i = 0; i < 8; ++i) ports[PictureRows + i] = PicturePort(static_cast<uint16_t>(0x2000 + i));
  for (int i = 0; i < 0x18; ++i) ports[RegisterRows + i] = RegisterPort(static_cast<uint16_t>(0x4000 + i));
  return ports;
}

// Entries count from $2000: $4016 is entry $2016 and gets row 9 + 22 = 31.
constexpr std::array<uint8_t, IoAddresses> ConsolePortMap() {
  std::array<uint8_t, IoAddresses> rows{};
  for (int i = 0; i < 8; ++i) rows[i] = static_cast<uint8_t>(PictureRows + i);
  for (int i = 0; i < 0x18; ++i) rows[0x2000 + i] = static_cast<uint8_t>(RegisterRows + i);
  return rows;
}

constexpr std::array<IoPaths, IoAddresses> ConsolePathMap() {
  const std::array<IoPort, MostIoPorts> ports = ConsolePorts();
  const std::array<uint8_t, IoAddresses> rows = ConsolePortMap();
  std::array<IoPaths, IoAddresses> paths{};
  for (int i = 0; i < IoAddresses; ++i) paths[i] = {ports[rows[i]].Reads, ports[rows[i]].Writes};
  return paths;
}

int AddedPorts = 0;

}  // namespace

constinit std::array<IoPort, MostIoPorts> IoPorts = ConsolePorts();
constinit std::array<uint8_t, IoAddresses> IoPortOf = ConsolePortMap();
constinit std::array<IoPaths, IoAddresses> IoPathsOf = ConsolePathMap();

// An address still on row 0 gets a row of its own, the first one being 33, so the shared open port
// is not overwritten. An address that has a row keeps it and its port is replaced. When the rows
// run out, the throw comes before any table has changed.
void AddIoPort(uint16_t address, const IoPort& port) {
  uint8_t& row = IoPortOf[(address - IoFirst) & (IoAddresses - 1)];
  if (row == 0) {
    if (ConsoleRows + AddedPorts == MostIoPorts) throw std::length_error("no room for another I/O port");
    row = static_cast<uint8_t>(ConsoleRows + AddedPorts++);
  }
  IoPorts[row] = port;
  // Paths are copied per address, so each address on this row needs the new ones to match its
  // port.
  for (int i = 0; i < IoAddresses; ++i)
    if (IoPortOf[i] == row) IoPathsOf[i] = {port.Reads, port.Writes};
}

// Also restores console ports that AddIoPort replaced in their own rows.
void ResetIoPorts() {
  IoPorts = ConsolePorts();
  IoPortOf = ConsolePortMap();
  IoPathsOf = ConsolePathMap();
  AddedPorts = 0;
}

uint8_t CpuRead(uint16_t address) { return fast::CpuRead(address); }
void CpuWrite(uint16_t address, uint8_t value) { fast::CpuWrite(address, value); }

}  // namespace nes
