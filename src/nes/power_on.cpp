#include "nes/power_on.h"

#include "input/joypad.h"
#include "input/state.h"
#include "nes/areas.h"
#include "nes/bank_windows.h"
#include "nes/cartridge.h"
#include "nes/hooks.h"
#include "nes/io_registers.h"
#include "nes/machine.h"
#include "nes/memory.h"
#include "nes/rom.h"
#include "nes_mmc/state.h"
#include "nes_ppu/render.h"
#include "nes_ppu/state.h"
#include "platform/clock.h"
#include "platform/end_signals.h"
#include "platform/gamepads.h"
#include "platform/midi.h"
#include "platform/profile.h"
#include "platform/window.h"
#include "snd/midi_voices.h"
#include "snd/state.h"
#include "Vc6502/cpu.h"
#include "Vc6502/state.h"

namespace nes {
namespace {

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

}  // namespace

void BackToPowerOn() {
  // The output and the windows first, while the sink and the backend they
  // were handed to are still those in place.
  PlatformPowerOn();
  // Freed without a battery file: the cartridge counts as one without.
  RomControl1 = 0;
  FreeCartridge();

  // The lasting state of every module, each back to its initializers.
  Areas = {};
  BankWindows = {};
  Rom = {};
  Io = {};
  State = {};
  Vc6502::State = {};
  nes_ppu::State = {};
  nes_mmc::State = {};
  snd::State = {};
  input::State = {};
  FrontEnd = DefaultFrontEnd();

  // What is kept beside it, made again from it: the I/O port table, the
  // renderer's kept tiles.
  ResetIoPorts();
  nes_ppu::ForgetDrawnTiles();
}

}  // namespace nes
