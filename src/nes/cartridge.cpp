#include "nes/cartridge.h"

#include <cstring>
#include <vector>

#include "input/joypad.h"
#include "input/state.h"
#include "nes/areas.h"
#include "nes/bank_windows.h"
#include "nes/hooks.h"
#include "nes/loader.h"
#include "nes/machine.h"
#include "nes/memory.h"
#include "nes/rom.h"
#include "nes_mmc/mapper.h"
#include "nes_ppu/ppu.h"
#include "nes_ppu/render.h"
#include "nes_ppu/sequencer.h"
#include "nes_ppu/state.h"
#include "platform/files.h"
#include "snd/midi_voices.h"
#include "Vc6502/cpu.h"
#include "Vc6502/state.h"
#include "Vc6502/wait_loop.h"

namespace nes {

namespace {

// The part of a name that the older file names kept: up to and with its
// first ".", or nothing.
std::string FirstDotPart(const std::string& name) {
  size_t dot = name.find('.');
  return dot == std::string::npos ? std::string() : name.substr(0, dot + 1);
}

// Whether the file is one the loader would take as a cartridge (it begins
// with the iNES signature), or one that might be and cannot be read to tell.
bool MightBeCartridge(const std::string& path) {
  try {
    auto file = platform::File::OpenIfExists(path);
    if (!file) return false;
    char signature[3] = {};
    return file->Read(signature, sizeof signature) == sizeof signature && std::memcmp(signature, "NES", 3) == 0;
  } catch (const platform::IoError& error) {
    return error.Reason() != platform::NotRegularFile;
  }
}

// Whether a cartridge other than the loaded one lies in its folder under a
// name that begins the same up to its first ".", so that the older file
// names would give both the same files.
bool OlderNameShared() {
  const std::string part = FirstDotPart(RomFileName);
  std::vector<std::string> names;
  try {
    names = platform::FolderNames(RomFolder);
  } catch (const platform::IoError&) {
    return true;  // cannot tell: taken as shared
  }
  for (const std::string& name : names) {
    if (name != RomFileName && FirstDotPart(name) == part && MightBeCartridge(RomFolder + name)) return true;
  }
  return false;
}

}  // namespace

std::string SaveFileBase(const std::string& cartridgeName) {
  size_t dot = cartridgeName.rfind('.');
  if (dot == std::string::npos || dot == 0) return cartridgeName;
  return cartridgeName.substr(0, dot);
}

std::string SaveFilePath(const std::string& folder, const std::string& cartridgeName, const std::string& extension) {
  return folder + SaveFileBase(cartridgeName) + "." + extension;
}

std::string CartridgeFileName(const std::string& extension) { return FirstDotPart(RomFileName) + extension; }

std::string BatteryFilePath() { return SaveFilePath(RomFolder, RomFileName, "sav"); }
std::string StateFilePath() { return SaveFilePath(RomFolder, RomFileName, "st"); }

std::string SaveFileToRead(const std::string& extension, std::string& shared) {
  shared.clear();
  const std::string own = SaveFilePath(RomFolder, RomFileName, extension);
  // No older version kept files for a cartridge from an archive.
  if (RomFromArchive) return own;
  const std::string older = RomFolder + CartridgeFileName(extension);
  if (older == own || platform::EntryExists(own) || !platform::EntryExists(older)) return own;
  if (OlderNameShared()) {
    shared = older;
    return own;
  }
  return older;
}

std::string SharedSaveReason(const std::string& extension) {
  return "not read: other cartridges in this folder have names that begin the same, and this file may be theirs; "
         "this cartridge's own is " + platform::FileNamePart(SaveFilePath("", RomFileName, extension));
}

bool KeepsBatteryFile() { return CartridgeLoaded() && (RomControl1 & HeaderBattery) && MayWriteBattery; }

void WriteBatteryFile() {
  platform::WriteFileReplacing(BatteryFilePath(), SaveRam, AreaSize, platform::Links::SameNameOnly);
}

void ResetMachine() {
  nes_ppu::ResetFrameSkip();
  for (int pad = 0; pad < 2; ++pad) {
    input::PadState[pad] = 0;
    input::PadShift[pad] = 0;
  }
  std::memset(nes_ppu::PpuRegisters, 0, sizeof nes_ppu::PpuRegisters);
  nes_ppu::VramAddress = 0;
  nes_ppu::VramFirstRead = 1;
  nes_ppu::ScrollToggle = 0;
  nes_ppu::Scanline = 0;
  Vc6502::CpuReset(Vc6502::Cpu);
}

namespace {

// StartCartridge, telling why a cartridge could not be started.
CartridgeStart::Outcome Start() {
  SetPrgWindow(3, Biased(SaveRam, 0x6000));
  MayWriteBattery = false;
  if (RomControl1 & HeaderBattery) {
    // A battery file that is there but cannot be read (or a link that is
    // not followed) raises here: the cartridge is not started, and its
    // battery file is never written. One of the older name that may be
    // another cartridge's is left alone, and the cartridge starts without.
    std::string shared;
    const std::string from = SaveFileToRead("sav", shared);
    if (!shared.empty()) {
      FrontEnd.ReportFile(shared, SharedSaveReason("sav"));
    } else if (auto battery = platform::File::OpenIfExists(from, platform::Links::SameNameOnly)) {
      battery->Read(SaveRam, AreaSize);
      battery->Close();
    }
  }
  MayWriteBattery = true;
  ++CartridgeStarts;
  // A cartridge without PRG-ROM has no reset vector to run from: it stays
  // loaded but is not started, like one of an unsupported mapper.
  if (PrgCount == 0) {
    MapperInstalled = false;
    return CartridgeStart::NoPrgRom;
  }
  MapperInstalled = nes_mmc::SelectMapper(MapperNumber);
  return MapperInstalled ? CartridgeStart::Started : CartridgeStart::UnsupportedMapper;
}

// A cartridge just loaded: the sound output opened, the cartridge started
// and, when it could be, reset.
CartridgeStart StartLoaded() {
  snd::SoundOpen(nullptr, snd::MidiRate, snd::MidiBuffers);
  const CartridgeStart start{Start(), MapperNumber};
  if (start) ResetMachine();
  return start;
}

}  // namespace

bool StartCartridge() { return Start() == CartridgeStart::Started; }

std::string CartridgeStart::Reason() const {
  switch (Result) {
    case Started: return "";
    case NotINes: return "Unknown file format (not an iNES cartridge)";
    case NoPrgRom: return "the cartridge has no PRG-ROM and cannot be started";
    case UnsupportedMapper: return "mapper " + std::to_string(Mapper) + " is not supported";
  }
  return "";
}

CartridgeStart PrepareCartridge(const std::string& path) {
  CloseCartridge();
  if (!LoadINes(path)) return {CartridgeStart::NotINes, 0};
  return StartLoaded();
}

CartridgeStart PrepareCartridge(const ArchivedCartridge& cartridge) {
  CloseCartridge();
  if (!LoadINesImage(cartridge.Archive, cartridge.Entry, cartridge.Image)) return {CartridgeStart::NotINes, 0};
  return StartLoaded();
}

void OpenCartridge(const std::string& path) {
  if (!PrepareCartridge(path)) return;
  Running = 1;
  Vc6502::CpuRun(Vc6502::Cpu);
}

void CloseCartridge() {
  Running = 0;
  FreeCartridge();
}

void FreeCartridge() {
  if (KeepsBatteryFile()) WriteBatteryFile();
  std::memset(VideoMemory, 0, AreaSize);
  nes_ppu::PatternsChanged();
  nes_ppu::ForgetHeldSprites();
  std::memset(SpriteMemory, 0, AreaSize);
  std::memset(SaveRam, 0, AreaSize);
  std::memset(WorkRam, 0, AreaSize);
  for (int i = 0; i < 9; ++i) {
    SetPrgWindow(i, nullptr);
    ChrWindows[i] = nullptr;
  }
  delete[] PrgRom;
  delete[] ChrRom;
  Vc6502::ForgetWaitLoops();
  PrgRom = nullptr;
  ChrRom = nullptr;
  PrgRomSize = 0;
  ChrRomSize = 0;
  MapperInstalled = false;
  MayWriteBattery = false;
}

}  // namespace nes
