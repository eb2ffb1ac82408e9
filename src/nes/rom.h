// The cartridge: its images, the facts its header gives, and where it
// stands (loaded, started, its battery file).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace nes {

// Power-on values are the members' initializers: no cartridge.
struct RomState {
  // Cartridge images, allocated by the loader with one spare byte each and
  // freed by FreeCartridge.
  uint8_t* PrgRom = nullptr;
  uint8_t* ChrRom = nullptr;
  size_t PrgRomSize = 0;
  size_t ChrRomSize = 0;

  // Cartridge facts, kept until the next load.
  uint8_t RomHeader[16]{};
  std::string RomFileName;  // the file's name without its folder
  std::string RomFolder;    // the folder the cartridge was opened from, with its '/', or ""
  // The cartridge was taken out of an archive (RomFileName is its entry's
  // name, RomFolder the archive's folder).
  bool RomFromArchive = false;
  int PrgCount = 0;
  int ChrCount = 0;
  unsigned RomControl1 = 0;  // header byte 6, whole: the flags below and the mapper's low nibble
  int MapperNumber = 0;
  int Mirroring = 0;  // 0 or 1: the header's mirroring bit
  int MirrorOffset = 0;

  // The last StartCartridge installed a mapper.
  bool MapperInstalled = false;
  // The loaded cartridge's battery file may be written when it is freed: its
  // start read the file, or found none. False from the load until then, and
  // for good when the file could not be read, so that a save that could not
  // be read is never replaced.
  bool MayWriteBattery = false;
  // Starts of cartridges since power-on: each start that read its battery
  // file (or found none) counts one, so that what watches the battery RAM
  // can tell one cartridge's start from the next.
  uint64_t CartridgeStarts = 0;

  // Whether the loader shows its own "Unknown file format" box (it does
  // unless play mode's front end, which names the file in a box of its own,
  // turned it off).
  bool UnknownFormatBox = true;

  bool operator==(const RomState&) const = default;
};
extern RomState Rom;

inline constexpr auto& PrgRom = Rom.PrgRom;
inline constexpr auto& ChrRom = Rom.ChrRom;
inline constexpr auto& PrgRomSize = Rom.PrgRomSize;
inline constexpr auto& ChrRomSize = Rom.ChrRomSize;
inline constexpr auto& RomHeader = Rom.RomHeader;
inline constexpr auto& RomFileName = Rom.RomFileName;
inline constexpr auto& RomFolder = Rom.RomFolder;
inline constexpr auto& RomFromArchive = Rom.RomFromArchive;
inline constexpr auto& PrgCount = Rom.PrgCount;
inline constexpr auto& ChrCount = Rom.ChrCount;
inline constexpr auto& RomControl1 = Rom.RomControl1;
inline constexpr auto& MapperNumber = Rom.MapperNumber;
inline constexpr auto& Mirroring = Rom.Mirroring;
inline constexpr auto& MirrorOffset = Rom.MirrorOffset;
inline constexpr auto& MapperInstalled = Rom.MapperInstalled;
inline constexpr auto& MayWriteBattery = Rom.MayWriteBattery;
inline constexpr auto& CartridgeStarts = Rom.CartridgeStarts;
inline constexpr auto& UnknownFormatBox = Rom.UnknownFormatBox;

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

inline bool CartridgeLoaded() { return PrgRom != nullptr; }
inline bool CartridgeReady() { return PrgRom != nullptr && MapperInstalled; }

}  // namespace nes
