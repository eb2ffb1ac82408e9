// Gamepads through SDL2's game-controller support. The first gamepad
// drives pad 1 and a second one pad 2; gamepads may be plugged in and out
// while the program runs. SDL's events are taken only in ProcessEvents,
// on the thread that takes the window messages, and at most once per
// millisecond: a USB gamepad reports no more often, and SDL's look for
// gamepads costs about as much as the rest of an empty message pump,
// which an unthrottled emulation runs tens of thousands of times a second.
#pragma once
#include <chrono>
#include <cstdint>

#include "platform/gamepads.h"

struct _SDL_GameController;

namespace platform {

class SdlGamepads : public GamepadSource {
 public:
  // Starts SDL's game-controller support; when it cannot start, no gamepad
  // is ever seen and the keyboard works alone.
  SdlGamepads();
  ~SdlGamepads() override;
  SdlGamepads(const SdlGamepads&) = delete;
  SdlGamepads& operator=(const SdlGamepads&) = delete;

  void ProcessEvents() override;
  uint8_t Buttons(int pad) const override;
  bool Started() const { return started_; }

 private:
  void Open(int deviceIndex);
  void Close(int32_t instance);

  bool started_ = false;
  bool pumped_ = false;
  std::chrono::steady_clock::time_point lastPump_;
  // The gamepad of each pad, and SDL's instance number for it (-1: none).
  _SDL_GameController* pads_[2] = {nullptr, nullptr};
  int32_t instances_[2] = {-1, -1};
  uint8_t buttons_[2] = {0, 0};
};

}  // namespace platform
