// The commands and keys that need a cartridge that has started (Reset,
// Pause, Rom info, the speed keys) do nothing with one that is loaded but
// could not start (its mapper is not supported): nothing is reset or run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "frame_stopper.h"
#include "main/front.h"
#include "main/windows.h"
#include "nes/cartridge.h"
#include "nes/machine.h"
#include "nes/rom.h"
#include "nes_ppu/sequencer.h"
#include "nes_ppu/state.h"
#include "platform/window.h"
#include "temp_folder.h"
#include "Vc6502/cpu.h"
#include "Vc6502/state.h"

namespace {

TEST(CommandGuards, ACartridgeThatCouldNotStartIsNeitherResetNorRun) {
  farsk_test::TempFolder folder;
  std::filesystem::copy_file(std::string(FARSK_CART_DIR) + "/mapper255.nes", folder / "Odd.nes");
  farsk_test::FrameStopper emulator;
  emulator.Open(folder / "Odd.nes");
  ASSERT_TRUE(nes::CartridgeLoaded());
  ASSERT_FALSE(nes::CartridgeReady());
  const Vc6502::CpuRegisters before = Vc6502::Cpu;
  const uint64_t frames = nes_ppu::FrameNumber;
  bool dialogOpened = false;
  emulator.DialogAnswers.push_back([&](platform::Window* dialog) {
    dialogOpened = true;
    platform::PostMessage(dialog, platform::MsgClose);
  });
  for (int command : {front::CmdReset, front::CmdPause, front::CmdRomInfo}) {
    front::MainWindowProc(front::MainWindow, platform::MsgCommand, static_cast<uintptr_t>(command), 0);
  }
  for (int key : {platform::vk::OemPlus, platform::vk::OemMinus}) {
    front::MainWindowProc(front::MainWindow, platform::MsgKeyDown, static_cast<uintptr_t>(key), 1);
  }
  EXPECT_EQ(nes::Running, 0);
  EXPECT_EQ(nes_ppu::FrameNumber, frames) << "a frame was run";
  EXPECT_EQ(Vc6502::Cpu.PC, before.PC) << "the CPU was reset";
  EXPECT_EQ(Vc6502::Cpu.CyclesPerLine, before.CyclesPerLine);
  EXPECT_EQ(platform::GetWindowText(front::MainWindow), "Farsk");
  EXPECT_FALSE(dialogOpened) << "the Info dialog was opened";
  EXPECT_TRUE(emulator.Boxes.empty());
  EXPECT_TRUE(emulator.FileDialogs.empty());
  nes::FreeCartridge();
}

}  // namespace
