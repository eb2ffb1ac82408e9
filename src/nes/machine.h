// The console's module-level state: the four memory areas, the cartridge
// images with their bank-window tables, the cartridge facts and Running.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace nes {

constexpr size_t AreaSize = 32768;

extern uint8_t WorkRam[AreaSize];       // bytes 0-2047: CPU $0000-$07FF
extern uint8_t SaveRam[AreaSize];       // bytes 0-8191: CPU $6000-$7FFF; all of it is the battery file
extern uint8_t VideoMemory[AreaSize];   // bytes 0-16383: PPU $0000-$3FFF
extern uint8_t SpriteMemory[AreaSize];  // bytes 0-255: the 64 sprite entries

// Biased bank pointers: the byte at CPU address a is PrgWindows[a >> 13][a],
// the byte at PPU address a is ChrWindows[a >> 10][a].
extern uint8_t* PrgWindows[9];
extern uint8_t* ChrWindows[9];

// The last value written to each register $4000-$4017 (the CPU address
// space's, nes/memory.h).
extern uint8_t IoRegisters[0x18];

// Cartridge images, allocated by the loader with one spare byte each.
extern uint8_t* PrgRom;
extern uint8_t* ChrRom;
extern size_t PrgRomSize;
extern size_t ChrRomSize;

// Cartridge facts, kept until the next load.
extern uint8_t RomHeader[16];
extern std::string RomFileName;  // the file's name without its folder
extern std::string RomFolder;    // the folder the cartridge was opened from, with its '/', or ""
// The cartridge was taken out of an archive (RomFileName is its entry's
// name, RomFolder the archive's folder).
extern bool RomFromArchive;
extern int PrgCount;
extern int ChrCount;
extern unsigned RomControl1;  // header byte 6, whole: the flags below and the mapper's low nibble
extern int MapperNumber;
extern int Mirroring;  // 0 or 1: the header's mirroring bit
extern int MirrorOffset;

// Flags of header byte 6 (RomControl1).
constexpr unsigned HeaderMirroring = 0x01;   // nametables paired vertically instead of horizontally
constexpr unsigned HeaderBattery = 0x02;     // cartridge RAM kept in a battery file
constexpr unsigned HeaderTrainer = 0x04;     // a 512-byte trainer (not skipped: it begins PRG-ROM)
constexpr unsigned HeaderFourScreen = 0x08;  // shown by the Info dialog, no other effect

// MirrorOffset values: a nametable byte written at PPU address A is also
// stored at (A XOR MirrorOffset) AND $2FFF.
constexpr int MirrorHorizontal = 1024;  // $2000 with $2400, $2800 with $2C00 (Mirroring 0)
constexpr int MirrorVertical = 2048;    // $2000 with $2800, $2400 with $2C00 (Mirroring 1)
constexpr int MirrorDiagonal = 3072;    // $2000 with $2C00, $2400 with $2800 (MMC1 only)
// The offset that a Mirroring value (0 or 1) stands for.
constexpr int MirrorOffsetOf(int mirroring) { return MirrorHorizontal << mirroring; }

// 1 while the CPU run loop may go on; looked at once per frame.
extern uint8_t Running;
// The last StartCartridge installed a mapper.
extern bool MapperInstalled;
// The loaded cartridge's battery file may be written when it is freed: its
// start read the file, or found none. False from the load until then, and
// for good when the file could not be read, so that a save that could not
// be read is never replaced.
extern bool MayWriteBattery;
// Starts of cartridges since power-on: each start that read its battery
// file (or found none) counts one, so that what watches the battery RAM
// can tell one cartridge's start from the next.
extern uint64_t CartridgeStarts;

// A window pointer for memory that starts at `start`, biased by the window's
// base address so that it is indexed with the full address.
inline uint8_t* Biased(uint8_t* start, uint16_t base) {
  return reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(start) - base);
}

// The IoRegisters byte of a register $4000-$4017.
inline uint8_t& IoRegister(uint16_t address) { return Biased(IoRegisters, 0x4000)[address]; }

inline bool CartridgeLoaded() { return PrgRom != nullptr; }
inline bool CartridgeReady() { return PrgRom != nullptr && MapperInstalled; }

}  // namespace nes
