/*
 * The starting hook table: apart from message dispatch its entries do nothing, so calls through
 * FrontEnd work before a front end fills it.
 */
#include "nes/hooks.h"

#include "platform/window.h"

namespace nes {
namespace {

platform::Window* NoWindow() { return nullptr; }
void NothingToCount() {}
void NoDebugLines(const std::string&, int) {}
void NoReports(const std::string&, const std::string&) {}

constexpr FrontEndHooks Defaults{NoWindow, platform::DispatchMessage, NothingToCount, NoDebugLines, NoReports};

}  // namespace

constinit FrontEndHooks FrontEnd = Defaults;

FrontEndHooks DefaultFrontEnd() { return Defaults; }

}  // namespace nes
