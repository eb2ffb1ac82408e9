/*
 * Keeps a plain pointer to the gamepad source in force and never deletes it.
 */
#include "platform/gamepads.h"

namespace platform {
namespace {
GamepadSource* Current = nullptr;
}  // namespace

void SetGamepads(GamepadSource* source) { Current = source; }
GamepadSource* CurrentGamepads() { return Current; }

}  // namespace platform
