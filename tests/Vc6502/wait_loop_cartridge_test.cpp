// Our cartridges that wait in loops the fast run loop replays, each run
// through the fast loop and through the plain interpreter (farsk-run's
// --instructions with a count never reached): both must leave what the
// cartridge's own rules say.
#include <gtest/gtest.h>

#include "input/joypad.h"
#include "nes_ppu/fixture_support.h"
#include "nes_ppu/sequencer.h"
#include "nes_ppu/state.h"
#include "platform/gamepads.h"

namespace {

// A gamepad on pad 2 that holds A during frames First-Last of the run
// (counted as the runner counts its presses).
class PadTwoHoldsA : public platform::GamepadSource {
 public:
  PadTwoHoldsA(uint64_t first, uint64_t last) : first_(first), last_(last), start_(nes_ppu::FrameNumber) {}
  void ProcessEvents() override {}
  uint8_t Buttons(int pad) const override {
    const uint64_t frame = nes_ppu::FrameNumber - start_;
    return pad == 1 && frame >= first_ && frame <= last_ ? input::Bit(input::ButtonA) : 0;
  }

 private:
  uint64_t first_, last_, start_;
};

struct Counts {
  int PadOne, PadTwo, Frames;
};

Counts RunNmiPadRead(bool plain) {
  PadTwoHoldsA gamepad(1, 120);
  platform::SetGamepads(&gamepad);
  farsk_tools::RunOptions options;
  options.Rom = fixture::CartPath("nmi_pad_read");
  options.Frames = 250;
  if (plain) options.Instructions = uint64_t{1} << 40;
  options.Presses = {{1, 200, input::Bit(input::ButtonA)}};
  const farsk_tools::RunResult result = farsk_tools::Run(options);
  platform::SetGamepads(nullptr);
  EXPECT_EQ(result.ExitCode, 0) << result.Error;
  EXPECT_EQ(result.Frames, 250u);
  return {fixture::CartRam(0), fixture::CartRam(1), fixture::CartRam(2)};
}

// The main loop only strobes; the NMI handler reads each pad once without
// a strobe. Every strobe of the main loop puts the serial positions back
// to A, so the handler sees A on every frame it is held: a replay that kept
// the positions the handler left would read the other buttons in turn.
// The handler runs from frame 3 (after the start-up's two frames) to frame
// 249 (the run stops at the vertical blank of frame 250).
TEST(WaitLoopCartridge, AStrobeInTheLoopRestartsBothPadsForTheInterruptHandler) {
  for (bool plain : {true, false}) {
    SCOPED_TRACE(plain ? "plain interpreter" : "fast loop");
    const Counts counts = RunNmiPadRead(plain);
    ASSERT_EQ(counts.Frames, 249 - 2) << "frames the handler ran";
    EXPECT_EQ(counts.PadOne, 200 - 2) << "frames it saw pad 1's A down";
    EXPECT_EQ(counts.PadTwo, 120 - 2) << "frames it saw pad 2's A down";
  }
}

}  // namespace
