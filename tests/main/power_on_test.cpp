// Back to power-on: what the program did before leaves no trace, nothing is
// written on the way and no window procedure runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/midi_sink.h"
#include "frame_stopper.h"
#include "main/power_on.h"
#include "main/windows.h"
#include "nes/rom.h"
#include "nes_ppu/render.h"
#include "nes_ppu/sequencer.h"
#include "nes_ppu/state.h"
#include "platform/midi.h"
#include "platform/window.h"
#include "runner.h"
#include "temp_folder.h"

namespace {

using farsk_test::ReadBytes;
using farsk_test::TempFolder;

std::string Cartridge(const std::string& name) { return std::string(FARSK_CART_DIR) + "/" + name; }

// The demo with presses that move its character and stop its scroll.
std::vector<std::string> DemoRun(const std::string& bmp, const std::string& mid) {
  return {Cartridge("farsk_demo.nes"), "--frames", "240", "--press", "20-90:right+a", "--press", "100-104:start",
          "--screenshot", bmp, "--midi", mid};
}

// A run after power-on gives, byte for byte, the picture and the music that
// the same run gives in a process of its own.
TEST(BackToPowerOn, ARunAfterASessionIsTheRunOfAFreshProcess) {
  TempFolder folder;
  std::string command = std::string(FARSK_RUN);
  for (const std::string& arg : DemoRun(folder / "fresh.bmp", folder / "fresh.mid")) command += " '" + arg + "'";
  ASSERT_EQ(std::system((command + " >/dev/null").c_str()), 0) << command;

  // A session of another kind first: an MMC3 cartridge with its CHR
  // inverted, and both layers switched off (keys 1 and 2), which no
  // cartridge start switches on again.
  {
    farsk_test::FrameStopper emulator;
    emulator.Open(Cartridge("mmc3_invert_on.nes"), 30);
  }
  nes_ppu::BackgroundLayerOn = 0;
  nes_ppu::SpriteLayerOn = 0;
  front::BackToPowerOn();

  farsk_tools::RunOptions options;
  std::string error;
  ASSERT_TRUE(farsk_tools::ParseArguments(DemoRun(folder / "again.bmp", folder / "again.mid"), options, error)) << error;
  farsk_tools::RunResult result = farsk_tools::Run(options);
  ASSERT_EQ(result.ExitCode, 0) << result.Error;
  EXPECT_EQ(result.Frames, 240u);
  EXPECT_TRUE(ReadBytes(folder / "again.bmp") == ReadBytes(folder / "fresh.bmp")) << "the pictures differ";
  EXPECT_TRUE(ReadBytes(folder / "again.mid") == ReadBytes(folder / "fresh.mid")) << "the music differs";
}

int DestroyMessages = 0;
intptr_t CountingProc(platform::Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message == platform::MsgDestroy) ++DestroyMessages;
  return platform::DefWindowProc(window, message, wParam, lParam);
}

// A battery cartridge loaded, the MIDI output open, windows with messages
// waiting and a key down: power-on writes no battery file, ends the notes
// on the sink and lets it go, and forgets the windows without a word to
// their procedures.
TEST(BackToPowerOn, WritesNothingAndRunsNoWindowProcedure) {
  TempFolder folder;
  std::filesystem::copy_file(Cartridge("battery.nes"), folder / "Game.nes");
  platform::MidiRecorder recorder;
  fixture::ScopedMidiSink installed(&recorder);
  DestroyMessages = 0;
  farsk_test::FrameStopper emulator;
  platform::Window* window = platform::CreateWindow("Test Window Class", "test", 0, 0, 10, 10, nullptr, 0, CountingProc);
  platform::CreateWindow("STATIC", "child", 0, 0, 5, 5, window, 1, CountingProc, platform::ControlKind::Static);
  emulator.Open(folder / "Game.nes", 3);
  ASSERT_TRUE(nes::CartridgeReady());
  ASSERT_EQ(recorder.Opens, 1);
  platform::PostMessage(window, 0x8001);
  platform::SetKeyDown(platform::vk::Left, true);

  front::BackToPowerOn();
  EXPECT_EQ(farsk_test::FileNames(folder.Path()), std::vector<std::string>{"Game.nes"});
  EXPECT_FALSE(nes::CartridgeLoaded());
  EXPECT_EQ(recorder.Resets, 2);
  EXPECT_EQ(recorder.Closes, 1);
  EXPECT_EQ(platform::CurrentMidiSink(), nullptr);
  EXPECT_EQ(DestroyMessages, 0);
  EXPECT_FALSE(platform::IsWindow(window));
  EXPECT_EQ(front::MainWindow, nullptr);
  EXPECT_EQ(platform::PendingMessages(), 0u);
  EXPECT_EQ(platform::GetKeyState(platform::vk::Left), 0);
  EXPECT_EQ(&platform::CurrentBackend(), &platform::Headless());
  EXPECT_EQ(nes_ppu::FrameNumber, 0u);
}

}  // namespace
