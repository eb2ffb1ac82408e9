// The joypads' one entry: buttons set with SetButtons or polled from the
// keys, read back in the console's order; and keys that reach a window
// however they are delivered.
#include <gtest/gtest.h>

#include <vector>

#include "input/joypad.h"
#include "input/joypad_inline.h"
#include "input/state.h"
#include "nes/io_registers.h"
#include "nes/memory.h"
#include "platform/window.h"

namespace {

// The pad's eight buttons as the program reads them after a strobe.
std::vector<int> EightReads(int pad) {
  input::WriteStrobe(1);
  nes::IoRegisters[0x16] = 1;
  input::WriteStrobe(0);
  nes::IoRegisters[0x16] = 0;
  std::vector<int> reads;
  for (int i = 0; i < 8; ++i) reads.push_back(input::ReadPad(pad));
  return reads;
}

TEST(Joypads, ButtonsSetArePadStateInTheConsolesOrderUntilThePoll) {
  input::SetButtons(0, input::Bit(input::ButtonStart) | input::Bit(input::ButtonLeft));
  input::SetButtons(1, input::Bit(input::ButtonB));
  // A, B, Select, Start, Up, Down, Left, Right.
  EXPECT_EQ(EightReads(0), (std::vector<int>{0, 0, 0, 1, 0, 0, 1, 0}));
  EXPECT_EQ(EightReads(1), (std::vector<int>{0, 1, 0, 0, 0, 0, 0, 0}));
  // The poll sets pad 1 from its keys, none of them down; pad 2, without
  // gamepads or its keys, is left as it is.
  input::PollJoypads();
  EXPECT_EQ(input::PadState[0], 0);
  EXPECT_EQ(input::PadState[1], 0x02);
}

// A strobe through $4016 starts both pads over at button A, however many of
// the eight reads the program made since the last one.
TEST(Joypads, AStrobeAfterAShortReadStartsAgainAtButtonA) {
  input::SetButtons(0, input::Bit(input::ButtonA) | input::Bit(input::ButtonSelect));
  input::SetButtons(1, input::Bit(input::ButtonA) | input::Bit(input::ButtonDown));
  for (int shortRead : {1, 3, 5}) {
    SCOPED_TRACE(shortRead);
    nes::CpuWrite(0x4016, 1);
    nes::CpuWrite(0x4016, 0);
    for (int i = 0; i < shortRead; ++i) {
      nes::CpuRead(0x4016);
      nes::CpuRead(0x4017);
    }
    nes::CpuWrite(0x4016, 1);
    nes::CpuWrite(0x4016, 0);
    std::vector<int> one, two;
    for (int i = 0; i < 8; ++i) {
      one.push_back(nes::CpuRead(0x4016) & 1);
      two.push_back(nes::CpuRead(0x4017) & 1);
    }
    EXPECT_EQ(one, (std::vector<int>{1, 0, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(two, (std::vector<int>{1, 0, 0, 0, 0, 1, 0, 0}));
  }
}

// Each default key of pad 1 alone, by its virtual-key code: N, M, Space,
// Enter and the four arrows.
TEST(Joypads, EachDefaultKeyOfPadOnePressesItsButton) {
  const struct {
    int Key;
    uint8_t Bits;
  } cases[] = {{'N', 0x01}, {'M', 0x02}, {32, 0x04}, {13, 0x08}, {38, 0x10}, {40, 0x20}, {37, 0x40}, {39, 0x80}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Key);
    platform::SetKeyDown(c.Key, true);
    input::PollJoypads();
    EXPECT_EQ(input::PadState[0], c.Bits);
    platform::SetKeyDown(c.Key, false);
  }
  input::PollJoypads();
  EXPECT_EQ(input::PadState[0], 0);
}

// A key message sent to a window changes the key state as one taken from
// the queue does, and so does the loss of the focus.
TEST(Joypads, KeysSentToAWindowCountAsKeysDispatched) {
  std::vector<uint32_t> heard;
  static std::vector<uint32_t>* messages = nullptr;
  messages = &heard;
  platform::Window* window = platform::CreateWindow(
      "Farsk Window Class", "Farsk", 0, 0, 100, 100, nullptr, 0,
      [](platform::Window*, uint32_t message, uintptr_t, intptr_t) -> intptr_t {
        messages->push_back(message);
        return 0;
      });
  platform::SendMessage(window, platform::MsgKeyDown, 'N');
  input::PollJoypads();
  EXPECT_EQ(input::PadState[0], 0x01) << "sent";
  platform::SendMessage(window, platform::MsgKeyUp, 'N');
  input::PollJoypads();
  EXPECT_EQ(input::PadState[0], 0) << "sent";
  platform::DispatchMessage({window, platform::MsgKeyDown, 'M', 0});
  input::PollJoypads();
  EXPECT_EQ(input::PadState[0], 0x02) << "dispatched";
  platform::SendMessage(window, platform::MsgKillFocus);
  input::PollJoypads();
  EXPECT_EQ(input::PadState[0], 0) << "the focus lost";
  EXPECT_EQ(heard, (std::vector<uint32_t>{platform::MsgKeyDown, platform::MsgKeyUp, platform::MsgKeyDown,
                                          platform::MsgKillFocus}));
  platform::DestroyWindow(window);
  messages = nullptr;
}

}  // namespace
