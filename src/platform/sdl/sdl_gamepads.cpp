#include "platform/sdl/sdl_gamepads.h"

#include <SDL.h>

#include "input/joypad.h"

namespace platform {
namespace {

// How far the left stick must lean (of 32767) to count as an arrow: half
// way, so that a stick at rest, or a worn one, presses nothing.
constexpr int StickThreshold = 16384;

constexpr std::chrono::microseconds PumpInterval{1000};

uint8_t ButtonsOf(SDL_GameController* pad) {
  auto held = [pad](SDL_GameControllerButton button) { return SDL_GameControllerGetButton(pad, button) != 0; };
  const int x = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
  const int y = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY);
  uint8_t bits = 0;
  if (held(SDL_CONTROLLER_BUTTON_A)) bits |= input::Bit(input::ButtonA);  // the south button
  if (held(SDL_CONTROLLER_BUTTON_B)) bits |= input::Bit(input::ButtonB);  // the east button
  if (held(SDL_CONTROLLER_BUTTON_BACK)) bits |= input::Bit(input::ButtonSelect);
  if (held(SDL_CONTROLLER_BUTTON_START)) bits |= input::Bit(input::ButtonStart);
  if (held(SDL_CONTROLLER_BUTTON_DPAD_UP) || y <= -StickThreshold) bits |= input::Bit(input::ButtonUp);
  if (held(SDL_CONTROLLER_BUTTON_DPAD_DOWN) || y >= StickThreshold) bits |= input::Bit(input::ButtonDown);
  if (held(SDL_CONTROLLER_BUTTON_DPAD_LEFT) || x <= -StickThreshold) bits |= input::Bit(input::ButtonLeft);
  if (held(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) || x >= StickThreshold) bits |= input::Bit(input::ButtonRight);
  return bits;
}

}  // namespace

SdlGamepads::SdlGamepads() {
  // SDL must leave Ctrl+C and termination to the program.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Buttons by their place (south, east), not by the letters printed on them.
  SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
  // The program has no SDL window whose focus could decide.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

SdlGamepads::~SdlGamepads() {
  if (!started_) return;
  for (SDL_GameController* pad : pads_) {
    if (pad) SDL_GameControllerClose(pad);
  }
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// SDL reports every gamepad present at the start as plugged in, on the
// first pump.
void SdlGamepads::ProcessEvents() {
  if (!started_) return;
  const auto now = std::chrono::steady_clock::now();
  if (pumped_ && now - lastPump_ < PumpInterval) return;
  pumped_ = true;
  lastPump_ = now;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (event.type == SDL_CONTROLLERDEVICEADDED) {
      Open(event.cdevice.which);
    } else if (event.type == SDL_CONTROLLERDEVICEREMOVED) {
      Close(event.cdevice.which);
    }
  }
  for (int pad = 0; pad < 2; ++pad) buttons_[pad] = pads_[pad] ? ButtonsOf(pads_[pad]) : 0;
}

uint8_t SdlGamepads::Buttons(int pad) const { return pad == 0 || pad == 1 ? buttons_[pad] : 0; }

// A gamepad takes the first pad that has none; a third one waits.
void SdlGamepads::Open(int deviceIndex) {
  const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  if (instance < 0 || instance == instances_[0] || instance == instances_[1]) return;
  const int pad = !pads_[0] ? 0 : (!pads_[1] ? 1 : -1);
  if (pad < 0) return;
  SDL_GameController* opened = SDL_GameControllerOpen(deviceIndex);
  if (!opened) return;
  pads_[pad] = opened;
  instances_[pad] = instance;
}

// The pad keeps no buttons held; the other pad keeps its gamepad, and a
// gamepad that was waiting takes the free pad.
void SdlGamepads::Close(int32_t instance) {
  for (int pad = 0; pad < 2; ++pad) {
    if (instances_[pad] != instance) continue;
    SDL_GameControllerClose(pads_[pad]);
    pads_[pad] = nullptr;
    instances_[pad] = -1;
    buttons_[pad] = 0;
  }
  for (int index = 0; index < SDL_NumJoysticks(); ++index) {
    if (SDL_IsGameController(index)) Open(index);
  }
}

}  // namespace platform
