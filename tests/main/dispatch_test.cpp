#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "frame_stopper.h"
#include "main/front.h"
#include "main/windows.h"
#include "nes/areas.h"
#include "nes/rom.h"
#include "nes/savestate.h"
#include "nes_ppu/sequencer.h"
#include "nes_ppu/state.h"
#include "platform/files.h"
#include "platform/window.h"
#include "temp_folder.h"

namespace {

using farsk_test::FrameStopper;
using farsk_test::TempFolder;

std::vector<uint32_t> Handled;

// Each test counts the messages its own window handled.
class GuardedDispatch : public ::testing::Test {
 protected:
  void SetUp() override { Handled.clear(); }
};

intptr_t RaisingProc(platform::Window*, uint32_t message, uintptr_t, intptr_t) {
  Handled.push_back(message);
  if (message == 0x8001) throw platform::IoError("/games/Zelda.sav", "No space left on device");
  if (message == 0x8002) throw std::logic_error("not a file error");
  return 0;
}

TEST_F(GuardedDispatch, AnIoErrorBecomesAnErrorBoxAndTheNextMessagesStillArrive) {
  FrameStopper backend;
  platform::Window* window = platform::CreateWindow("Test Window Class", "test", 0, 0, 10, 10, nullptr, 0, RaisingProc);
  platform::PostMessage(window, 0x8001);
  platform::PostMessage(window, 0x8003);
  nes_ppu::PumpMessages();
  EXPECT_EQ(Handled, (std::vector<uint32_t>{0x8001, 0x8003}));
  ASSERT_EQ(backend.Boxes.size(), 1u);
  EXPECT_EQ(backend.Boxes[0].Caption, "Error");
  EXPECT_EQ(backend.Boxes[0].Owner, front::MainWindow);
  EXPECT_NE(backend.Boxes[0].Text.find("/games/Zelda.sav"), std::string::npos) << backend.Boxes[0].Text;
  EXPECT_NE(backend.Boxes[0].Text.find("No space left on device"), std::string::npos) << backend.Boxes[0].Text;
}

TEST_F(GuardedDispatch, OtherErrorsAreNotSwallowed) {
  FrameStopper backend;
  platform::Window* window = platform::CreateWindow("Test Window Class", "test", 0, 0, 10, 10, nullptr, 0, RaisingProc);
  platform::PostMessage(window, 0x8002);
  EXPECT_THROW(front::DispatchGuarded(platform::Msg{window, 0x8002, 0, 0}), std::logic_error);
  EXPECT_TRUE(backend.Boxes.empty());
}

TEST_F(GuardedDispatch, AFailedSaveDuringEmulationLetsTheGameRunOn) {
  FrameStopper emulator;
  TempFolder folder;
  std::filesystem::copy_file(std::string(FARSK_CART_DIR) + "/battery.nes", folder / "Game.nes");
  std::filesystem::create_directory(folder / "Game.st");  // a folder stands where the state file goes
  platform::Window* window = farsk_test::MakeTestWindow();
  bool saveReturned = false;
  farsk_test::TestWindowAction() = [&] {
    nes::SaveState();
    saveReturned = true;
  };
  uint64_t start = nes_ppu::FrameNumber;
  emulator.Open(folder / "Game.nes", 6, 2, [&] { platform::PostMessage(window, 0x8001); });
  EXPECT_FALSE(saveReturned) << "the rest of the failed command ran";
  EXPECT_EQ(nes_ppu::FrameNumber - start, 6u) << "the emulation did not run on to its end";
  EXPECT_TRUE(nes::CartridgeReady());
  EXPECT_EQ(nes::SaveRam[0x10], 1);
  ASSERT_EQ(emulator.Boxes.size(), 1u);
  EXPECT_EQ(emulator.Boxes[0].Caption, "Error");
  EXPECT_NE(emulator.Boxes[0].Text.find(folder / "Game.st"), std::string::npos) << emulator.Boxes[0].Text;
  EXPECT_NE(emulator.Boxes[0].Text.find("not a regular file"), std::string::npos) << emulator.Boxes[0].Text;
  EXPECT_TRUE(std::filesystem::is_directory(folder / "Game.st"));
  EXPECT_TRUE(std::filesystem::is_empty(folder / "Game.st"));
}

// A file error raised while a dialog holds the program in its modal loop is
// reported there too, and the dialog goes on until it is closed.
intptr_t ClosingDialogProc(platform::Window* dialog, uint32_t message, uintptr_t, intptr_t) {
  if (message == platform::MsgClose) platform::EndDialog(dialog, 7);
  return 0;
}

TEST_F(GuardedDispatch, AnIoErrorInsideADialogsLoopBecomesAnErrorBox) {
  FrameStopper backend;
  platform::SetModalDispatcher(front::DispatchGuarded);
  platform::Window* window = platform::CreateWindow("Test Window Class", "test", 0, 0, 10, 10, nullptr, 0, RaisingProc);
  backend.DialogAnswers.push_back([window](platform::Window*) {
    platform::PostMessage(window, 0x8001);
    platform::PostMessage(window, 0x8003);
  });
  platform::DialogTemplate t;
  t.Caption = "Test";
  intptr_t result = 0;
  ASSERT_NO_THROW(result = platform::DialogBox(t, nullptr, ClosingDialogProc));
  EXPECT_EQ(result, 7);
  EXPECT_EQ(Handled, (std::vector<uint32_t>{0x8001, 0x8003}));
  ASSERT_EQ(backend.Boxes.size(), 1u);
  EXPECT_EQ(backend.Boxes[0].Caption, "Error");
  EXPECT_NE(backend.Boxes[0].Text.find("/games/Zelda.sav"), std::string::npos) << backend.Boxes[0].Text;
  platform::SetModalDispatcher(nullptr);
}

}  // namespace

namespace {

// The key state that dispatching key messages keeps, as the settings' key
// codes are read: bit 15 while the key is down, bit 0 flipped by each fresh
// press (not by the repeats of a key held down), and every key let go when
// the window loses the keyboard.
TEST(KeyState, DownWhileHeldAndToggledByEachFreshPress) {
  platform::Window* window = platform::CreateWindow("Test Window Class", "test", 0, 0, 10, 10, nullptr, 0, nullptr);
  auto send = [window](uint32_t message, uintptr_t key) { platform::DispatchMessage(platform::Msg{window, message, key, 1}); };
  const int key = 'N';
  EXPECT_EQ(platform::GetKeyState(key), 0);
  send(platform::MsgKeyDown, key);
  EXPECT_EQ(platform::GetKeyState(key), 0xFF81);
  for (int repeat = 0; repeat < 3; ++repeat) {
    send(platform::MsgKeyDown, key);
    EXPECT_EQ(platform::GetKeyState(key), 0xFF81) << "repeat " << repeat;
  }
  send(platform::MsgKeyUp, key);
  EXPECT_EQ(platform::GetKeyState(key), 0x0001);
  send(platform::MsgKeyDown, key);
  EXPECT_EQ(platform::GetKeyState(key), 0xFF80);
  send(platform::MsgKillFocus, 0);
  EXPECT_EQ(platform::GetKeyState(key), 0x0000);
  // A window switched off (a dialog opens over it) lets go of every key too.
  send(platform::MsgKeyDown, key);
  platform::EnableWindow(window, false);
  EXPECT_EQ(platform::GetKeyState(key), 0x0001);
  platform::DestroyWindow(window);
}

// Messages posted to a window that is then destroyed leave the queue with it.
TEST(MessageQueue, ADestroyedWindowsMessagesAreDropped) {
  platform::Window* gone = platform::CreateWindow("Test Window Class", "gone", 0, 0, 10, 10, nullptr, 0, nullptr);
  platform::Window* kept = platform::CreateWindow("Test Window Class", "kept", 0, 0, 10, 10, nullptr, 0, nullptr);
  platform::PostMessage(gone, 0x8001);
  platform::PostMessage(kept, 0x8002);
  platform::PostMessage(gone, 0x8003);
  platform::DestroyWindow(gone);
  ASSERT_EQ(platform::PendingMessages(), 1u);
  platform::Msg msg;
  ASSERT_TRUE(platform::PeekMessage(msg));
  EXPECT_EQ(msg.Target, kept);
  EXPECT_EQ(msg.Message, 0x8002u);
  platform::DestroyWindow(kept);
}

}  // namespace
