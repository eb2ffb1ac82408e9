#include "nes/hooks.h"

#include "platform/window.h"

namespace nes {
namespace {

platform::Window* NoWindow() { return nullptr; }
void NothingToCount() {}
void NoDebugLines(const std::string&, int) {}

constexpr FrontEndHooks Defaults{NoWindow, platform::DispatchMessage, NothingToCount, NoDebugLines};

}  // namespace

constinit FrontEndHooks FrontEnd = Defaults;

FrontEndHooks DefaultFrontEnd() { return Defaults; }

}  // namespace nes
