// "Load Rom" while a game runs, through the main window's procedure: the
// new cartridge goes on in the run loop that is already active, and must
// run exactly as it would in a run loop of its own. The reference is the
// same program paused at the same frame, with the new cartridge then
// opened by "Load Rom" from the idle message loop, which enters a new run
// loop: the two differ in nothing but the run loop.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fixtures/child_run.h"
#include "fixtures/machine_digest.h"
#include "main/front.h"
#include "main/windows.h"
#include "nes/machine.h"
#include "nes_ppu/frame_buffer.h"
#include "nes_ppu/sequencer.h"
#include "nes_ppu/state.h"
#include "platform/headless/headless_backend.h"
#include "platform/midi.h"
#include "platform/window.h"
#include "temp_folder.h"

namespace {

std::string Cart(const std::string& name) { return std::string(FARSK_CART_DIR) + "/" + name + ".nes"; }

// The user, frame by frame: at the pump of frame `At` the command, then
// the machine at the end of each of the `Frames` frames that follow.
class User : public platform::HeadlessBackend {
 public:
  uint64_t At = 0;
  int Command = 0;
  size_t Frames = 0;
  std::vector<fixture::Digest> Digests;
  platform::MidiRecorder Midi;

  void ProcessEvents() override {
    const uint64_t frame = nes_ppu::FrameNumber;
    if (frame == seen_) return;
    seen_ = frame;
    if (At > 0 && frame == At) platform::PostMessage(front::MainWindow, platform::MsgCommand, Command);
    if (frame > At) {
      Digests.push_back(fixture::TakeDigest(Midi));
      if (Digests.size() == Frames) nes::Running = 0;
    }
  }

 private:
  uint64_t seen_ = ~0ull;
};

// The desktop program's start-up on the headless backend, then "Load Rom"
// of each cartridge in turn, the first from the idle loop; at frame `at`
// of the first, `command` (Load Rom, or Pause followed by Load Rom from
// the idle loop). The digests of the last cartridge's first `frames`
// frames, and the colour index of its picture's middle pixel after them.
struct Outcome {
  std::vector<fixture::Digest> Digests;
  uint8_t Pixel = 0;
};

Outcome RunDesktop(const std::vector<std::string>& carts, uint64_t at, int command, size_t frames) {
  std::vector<uint8_t> bytes = fixture::InChild([&] {
    farsk_test::TempFolder home;
    ::setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1);
    static User user;
    user.KeepFrames = false;
    user.At = at;
    user.Command = command;
    user.Frames = frames;
    for (const std::string& cart : carts) user.FileAnswers.push_back(cart);
    platform::SetBackend(&user);
    platform::SetMidiSink(&user.Midi);
    front::StartWindows();
    auto loadRom = [] {
      platform::PostMessage(front::MainWindow, platform::MsgCommand, front::CmdLoadRom);
      while (front::MainLoopStep(false)) {
      }
    };
    loadRom();
    if (command == front::CmdPause) loadRom();
    std::vector<uint8_t> out(user.Digests.size() * sizeof(fixture::Digest) + 1);
    if (!user.Digests.empty()) std::memcpy(out.data(), user.Digests.data(), out.size() - 1);
    out.back() = nes_ppu::FrameBuffer->Line(120)[160];
    return out;
  });
  Outcome outcome;
  if (bytes.empty()) return outcome;
  outcome.Digests.resize((bytes.size() - 1) / sizeof(fixture::Digest));
  std::memcpy(outcome.Digests.data(), bytes.data(), outcome.Digests.size() * sizeof(fixture::Digest));
  outcome.Pixel = bytes.back();
  return outcome;
}

// wait_flag_down waits in a loop at the same place, with the same
// registers, that wait_flag_up passes at once: the two differ only in the
// byte that the loop reads. What the first cartridge's loop left behind must
// not hold for the second.
TEST(LoadRomWhileAGameRuns, TheNewCartridgeRunsAsInARunLoopOfItsOwn) {
  constexpr size_t Frames = 30;
  const Outcome alone = RunDesktop({Cart("wait_flag_up")}, 0, 0, Frames);
  ASSERT_EQ(alone.Digests.size(), Frames);
  EXPECT_EQ(alone.Pixel, 0x2A) << "wait_flag_up alone shows its background colour";

  const std::vector<std::string> carts = {Cart("wait_flag_down"), Cart("wait_flag_up")};
  const Outcome anew = RunDesktop(carts, 20, front::CmdPause, Frames);
  const Outcome during = RunDesktop(carts, 20, front::CmdLoadRom, Frames);
  ASSERT_EQ(anew.Digests.size(), Frames);
  ASSERT_EQ(during.Digests.size(), Frames);
  EXPECT_EQ(anew.Pixel, 0x2A);
  EXPECT_EQ(during.Pixel, 0x2A) << "the second cartridge was held in the first one's wait loop";
  for (size_t frame = 0; frame < Frames; ++frame) {
    const int part = fixture::FirstDifference(anew.Digests[frame], during.Digests[frame]);
    ASSERT_EQ(part, fixture::PartCount) << "frame " << frame + 1 << " of the second cartridge: the "
                                        << fixture::PartNames[part] << " differ";
  }
}

}  // namespace
