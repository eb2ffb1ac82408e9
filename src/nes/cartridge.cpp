#include "nes/cartridge.h"

#include <cstring>

#include "input/joypad.h"
#include "nes/loader.h"
#include "nes/machine.h"
#include "nes/memory.h"
#include "nes_mmc/mapper.h"
#include "nes_ppu/ppu.h"
#include "nes_ppu/render.h"
#include "nes_ppu/sequencer.h"
#include "platform/files.h"
#include "snd/midi_voices.h"
#include "Vc6502/cpu.h"
#include "Vc6502/wait_loop.h"

namespace nes {

std::string CartridgeFileName(const std::string& extension) {
  if (RomFromArchive) return ArchivedCartridgeFileName(extension);
  size_t dot = RomFileName.find('.');
  if (dot == std::string::npos) return extension;
  return RomFileName.substr(0, dot + 1) + extension;
}

std::string ArchivedCartridgeFileName(const std::string& extension) {
  size_t dot = RomFileName.rfind('.');
  if (dot == std::string::npos || dot == 0) return RomFileName + "." + extension;
  return RomFileName.substr(0, dot + 1) + extension;
}

std::string BatteryFilePath() { return RomFolder + CartridgeFileName("sav"); }
std::string StateFilePath() { return RomFolder + CartridgeFileName("st"); }

void ResetMachine() {
  nes_ppu::FrameSkip = nes_ppu::DrawEveryFrame ? 0 : 2;
  nes_ppu::FrameSkipCounter = 0;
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
    // A battery file that is there but cannot be read raises here: the
    // cartridge is not started, and its battery file is never written.
    if (auto battery = platform::File::OpenIfExists(BatteryFilePath())) {
      battery->Read(SaveRam, AreaSize);
      battery->Close();
    }
  }
  MayWriteBattery = true;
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
  if (CartridgeLoaded() && (RomControl1 & HeaderBattery) && MayWriteBattery) {
    platform::WriteFileReplacing(BatteryFilePath(), SaveRam, AreaSize);
  }
  std::memset(VideoMemory, 0, AreaSize);
  nes_ppu::PatternsChanged();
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
