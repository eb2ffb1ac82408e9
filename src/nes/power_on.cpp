#include "nes/power_on.h"

#include <algorithm>

#include "input/joypad.h"
#include "nes/cartridge.h"
#include "nes/hooks.h"
#include "nes/loader.h"
#include "nes/machine.h"
#include "nes/memory.h"
#include "nes_mmc/boards.h"
#include "nes_mmc/mapper.h"
#include "nes_ppu/frame_buffer.h"
#include "nes_ppu/ppu.h"
#include "nes_ppu/render.h"
#include "nes_ppu/sequencer.h"
#include "platform/clock.h"
#include "platform/end_signals.h"
#include "platform/gamepads.h"
#include "platform/midi.h"
#include "platform/profile.h"
#include "platform/window.h"
#include "snd/console_sound.h"
#include "snd/midi_voices.h"
#include "snd/sound.h"
#include "Vc6502/cpu.h"

namespace nes {
namespace {

template <typename T, size_t N>
void Zero(T (&values)[N]) {
  std::fill(std::begin(values), std::end(values), T{});
}

void PlatformPowerOn() {
  snd::SoundClose();
  platform::SetMidiSink(nullptr);
  platform::ResetWindowing();
  platform::SetGamepads(nullptr);
  platform::SetClockSource(nullptr);
  platform::SetMonotonicSource(nullptr);
  platform::UnsettleProfileFolder();
  platform::CloseOnEndSignals(nullptr);
}

void MachinePowerOn() {
  // Freed without a battery file: the cartridge counts as one without.
  RomControl1 = 0;
  FreeCartridge();
  Zero(RomHeader);
  RomFileName.clear();
  UnknownFormatBox = true;
  RomFolder.clear();
  RomFromArchive = false;
  PrgCount = 0;
  ChrCount = 0;
  MapperNumber = 0;
  Mirroring = 0;
  MirrorOffset = 0;
  Running = 0;
  CartridgeStarts = 0;
  Zero(IoRegisters);
  ResetIoPorts();
  Vc6502::PowerOn();
  Vc6502::RunDepth = 0;
}

void PicturePowerOn() {
  Zero(nes_ppu::PpuRegisters);
  nes_ppu::VramAddress = 0;
  nes_ppu::VramFirstRead = 0;
  nes_ppu::ScrollToggle = 0;
  nes_ppu::PendingScrollX = 0;
  nes_ppu::PendingScrollY = 0;
  nes_ppu::ScrollX = 0;
  nes_ppu::ScrollY = 0;
  nes_ppu::ScrollChanged = 0;
  nes_ppu::Scanline = 0;
  nes_ppu::BandStart = 0;
  nes_ppu::FrameSkip = 0;
  nes_ppu::FrameSkipCounter = 0;
  nes_ppu::SpriteZeroLine = 0;
  nes_ppu::FrameNumber = 0;
  nes_ppu::ResumedInPump = 0;
  nes_ppu::RealTime = false;
  nes_ppu::PaceStart = 0;
  nes_ppu::PacedFrames = 0;
  nes_ppu::DrawEveryFrame = false;
  nes_ppu::FastForward = false;
  nes_ppu::LastPicture = 0;
  nes_ppu::BackgroundLayerOn = 1;
  nes_ppu::SpriteLayerOn = 1;
  nes_ppu::ForgetDrawnTiles();
  nes_ppu::FrameBuffer = nullptr;
  nes_ppu::FillLineTable();
}

void BoardsPowerOn() {
  nes_mmc::MapperWrite = nes_mmc::IgnoreWrite;
  nes_mmc::IrqCounter = 0;
  nes_mmc::IrqLatch = 0;
  nes_mmc::IrqEnabled = 0;
  Zero(nes_mmc::Mmc1Registers);
  nes_mmc::Mmc1ShiftCount = 0;
  nes_mmc::Mmc1ShiftValue = 0;
  nes_mmc::Mmc3Command = 0;
  nes_mmc::Mmc3ChrInvert = 0;
  Zero(nes_mmc::Mapper9Latch);
  Zero(nes_mmc::Mapper10Latch);
  Zero(nes_mmc::Mapper18Registers);
}

void SoundPowerOn() {
  Zero(snd::LengthCounters);
  snd::LengthDivider = 0;
  snd::SoundMode = 0;
  snd::MidiHandle = nullptr;
  snd::ChannelMask = 0;
  Zero(snd::VoiceFrequency);
  Zero(snd::VoiceVolume);
  Zero(snd::VoiceNote);
  Zero(snd::VoiceBend);
  Zero(snd::VoiceLevel);
  Zero(snd::HeldNote);
  snd::ConsoleSound = false;
  snd::Console = snd::ConsoleState{};
}

void InputPowerOn() {
  Zero(input::PadState);
  Zero(input::PadShift);
  input::PadKeys = input::DefaultPadKeys;
  input::PadTwoKeys = false;
  input::KeepTaps = false;
}

}  // namespace

void BackToPowerOn() {
  // The output and the windows first, while the sink and the backend they
  // were handed to are still those in place.
  PlatformPowerOn();
  MachinePowerOn();
  PicturePowerOn();
  BoardsPowerOn();
  SoundPowerOn();
  InputPowerOn();
  FrontEnd = DefaultFrontEnd();
}

}  // namespace nes
