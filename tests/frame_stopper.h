// A headless backend that stops the emulation after a number of frames and
// can act once at a chosen frame, from inside the frame's message pump (the
// place where the program handles commands while a cartridge runs).
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "nes/cartridge.h"
#include "nes/machine.h"
#include "nes_ppu/sequencer.h"
#include "nes_ppu/state.h"
#include "platform/headless/headless_backend.h"
#include "platform/window.h"
#include "headless_start.h"

namespace farsk_test {

class FrameStopper : public platform::HeadlessBackend {
 public:
  FrameStopper() {
    farsk_tools::StartHeadless();
    platform::SetBackend(this);
  }
  ~FrameStopper() override { platform::SetBackend(nullptr); }

  // OpenCartridge, stopping once `frames` more frames have run; `act` runs
  // at frame `actAt` of this run (counted from 1), before that frame's
  // messages are dispatched.
  void Open(const std::string& path, uint64_t frames = 2, uint64_t actAt = 0, std::function<void()> act = {}) {
    uint64_t start = nes_ppu::FrameNumber;
    stopAt_ = start + frames;
    actFrame_ = act ? start + actAt : 0;
    act_ = std::move(act);
    nes::OpenCartridge(path);
  }
  // Extends the stop frame of the run in progress (for a nested open).
  void StopAfter(uint64_t frames) { stopAt_ = nes_ppu::FrameNumber + frames; }

  void ProcessEvents() override {
    if (act_ && nes_ppu::FrameNumber == actFrame_) {
      auto act = std::move(act_);
      act_ = nullptr;
      act();
    }
    if (nes_ppu::FrameNumber >= stopAt_) nes::Running = 0;
  }

 private:
  uint64_t stopAt_ = 0;
  uint64_t actFrame_ = 0;
  std::function<void()> act_;
};

// A top-level window whose procedure runs `onMessage` for message 0x8001.
inline std::function<void()>& TestWindowAction() {
  static std::function<void()> action;
  return action;
}
inline platform::Window* MakeTestWindow() {
  auto proc = [](platform::Window*, uint32_t message, uintptr_t, intptr_t) -> intptr_t {
    if (message == 0x8001 && TestWindowAction()) TestWindowAction()();
    return 0;
  };
  return platform::CreateWindow("Test Window Class", "test", 0, 0, 10, 10, nullptr, 0, proc);
}

}  // namespace farsk_test
