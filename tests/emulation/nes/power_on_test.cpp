// Back to power-on: every module's lasting state comes back to the value its
// struct's initializers give, whatever was in it before.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "input/joypad.h"
#include "input/state.h"
#include "nes/areas.h"
#include "nes/bank_windows.h"
#include "nes/io_registers.h"
#include "nes/machine.h"
#include "nes/power_on.h"
#include "nes/rom.h"
#include "nes_mmc/state.h"
#include "nes_ppu/state.h"
#include "snd/state.h"
#include "Vc6502/cpu.h"
#include "Vc6502/state.h"

namespace {

// Fills a module's state with a byte pattern, calls BackToPowerOn and
// expects the value-initialised state. The patterns 0x00 and 0x01 are valid
// for every member (a bool takes 0 and 1) and together differ from every
// member's power-on value: no member is both all zero bytes and all 0x01
// bytes at power-on. `closed` puts back what power-on must find in a usable
// state before it can let it go (an output it closes).
template <typename T>
void ExpectPatternsGoBack(const char* module, T& state, void (*closed)() = nullptr) {
  static_assert(std::is_trivially_copyable_v<T>, "filled byte by byte");
  for (uint8_t pattern : {uint8_t{0x00}, uint8_t{0x01}}) {
    std::memset(static_cast<void*>(&state), pattern, sizeof state);
    if (closed) closed();
    if (pattern == 0x01) {
      ASSERT_FALSE(state == T{}) << module << ": the pattern changed nothing";
    }
    nes::BackToPowerOn();
    EXPECT_TRUE(state == T{}) << module << " after the pattern " << int{pattern};
  }
}

void SoundOutputClosed() {
  snd::MidiHandle = nullptr;
  snd::SoundMode = 0;
}

TEST(BackToPowerOn, EveryModulesStateComesBackFromAnyPattern) {
  ExpectPatternsGoBack("nes::Areas", nes::Areas);
  ExpectPatternsGoBack("nes::BankWindows", nes::BankWindows);
  ExpectPatternsGoBack("nes::Io", nes::Io);
  ExpectPatternsGoBack("nes::State", nes::State);
  ExpectPatternsGoBack("Vc6502::State", Vc6502::State);
  ExpectPatternsGoBack("nes_ppu::State", nes_ppu::State);
  ExpectPatternsGoBack("nes_mmc::State", nes_mmc::State);
  ExpectPatternsGoBack("snd::State", snd::State, SoundOutputClosed);
  ExpectPatternsGoBack("input::State", input::State);
}

// The cartridge's state holds strings and the images it owns, so it is set
// member by member: images of its own, every fact, the battery file as one
// that may be written (power-on writes none).
TEST(BackToPowerOn, TheCartridgeStateComesBack) {
  nes::PrgRom = new uint8_t[3]{};
  nes::ChrRom = new uint8_t[3]{};
  nes::PrgRomSize = 3;
  nes::ChrRomSize = 3;
  std::memset(nes::RomHeader, 0x4E, sizeof nes::RomHeader);
  nes::RomFileName = "Game.nes";
  nes::RomFolder = "/somewhere/";
  nes::RomFromArchive = true;
  nes::PrgCount = 2;
  nes::ChrCount = 1;
  nes::RomControl1 = nes::HeaderBattery | nes::HeaderMirroring;
  nes::MapperNumber = 4;
  nes::Mirroring = 1;
  nes::MirrorOffset = nes::MirrorVertical;
  nes::MapperInstalled = true;
  nes::MayWriteBattery = true;
  nes::CartridgeStarts = 5;
  nes::UnknownFormatBox = false;

  nes::BackToPowerOn();
  EXPECT_TRUE(nes::Rom == nes::RomState{});
  EXPECT_FALSE(nes::CartridgeLoaded());
}

// The values that are not zero at power-on, written out apart from the
// initializers they come from.
TEST(BackToPowerOn, TheValuesThatAreNotZero) {
  nes::BackToPowerOn();
  EXPECT_EQ(Vc6502::Cpu.CyclesPerLine, 100);
  EXPECT_EQ(nes_ppu::BackgroundLayerOn, 1);
  EXPECT_EQ(nes_ppu::SpriteLayerOn, 1);
  EXPECT_EQ(nes_mmc::MapperWrite, &nes_mmc::IgnoreWrite);
  EXPECT_TRUE(nes::UnknownFormatBox);
  EXPECT_EQ(input::PadKeys[0][input::ButtonA], 78);        // N
  EXPECT_EQ(input::PadKeys[1][input::ButtonRight], 68);    // D
  EXPECT_EQ(snd::Console.Voices[0].Key, -1);
}

}  // namespace
