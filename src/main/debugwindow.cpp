/*
 * Keeps a window of seven labelled text lines and works out the frame rate shown on the sixth.
 * CreateDebugWindow fills DebugLines; until it has run, ShowDebugLine does nothing and
 * DebugLineText returns an empty string, while CountFrame goes on counting.
 */
#include "main/debugwindow.h"

#include "platform/clock.h"
#include "platform/window.h"

namespace front {

const char* const DebugLabels[7] = {
    "I/O Read     :", "I/O Write    :", "MMC debug    :", "PPU debug    :",
    "Input Status :", "Fps          :", "St1          :",
};
platform::Window* DebugWindow = nullptr;
platform::Window* DebugLines[7] = {};

uint32_t FrameCount = 0;
uint32_t LastFpsTime = 0;
uint32_t FpsValue = 0;

namespace {
intptr_t DebugWindowProcDefault(platform::Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return platform::DefWindowProc(window, message, wParam, lParam);
}
}  // namespace

void CreateDebugWindow(int left, int top, int width, int height, platform::WindowProc proc) {
  DebugWindow = platform::CreateWindow("Debug Window Class", "Debug Window", left, top, width, height, nullptr, 0,
                                       proc ? proc : DebugWindowProcDefault);
  for (int n = 1; n <= 7; ++n) {
    DebugLines[n - 1] = platform::CreateWindow("STATIC", DebugLabels[n - 1], 0, 3 + 15 * (n - 1), 190, 15,
                                               DebugWindow, 0, nullptr, platform::ControlKind::Static);
    platform::ShowWindow(DebugLines[n - 1], true);
  }
  // Character height 11 pixels, normal weight; given to the lines without redraw.
  if (const platform::Font* font = platform::CreateFont(-11, 400, "MS Sans Serif")) {
    for (platform::Window* line : DebugLines) {
      platform::SendMessage(line, platform::MsgSetFont, reinterpret_cast<uintptr_t>(font), 0);
    }
  }
}

void ShowDebugLine(const std::string& text, int line) {
  if (line < 1 || line > 7 || !DebugLines[line - 1]) return;
  platform::SetWindowText(DebugLines[line - 1], std::string(DebugLabels[line - 1]) + " " + text);
}

std::string DebugLineText(int line) {
  if (line < 1 || line > 7 || !DebugLines[line - 1]) return {};
  return platform::GetWindowText(DebugLines[line - 1]);
}

void CountFrame() {
  ++FrameCount;
  // The unsigned difference stays right when the 32-bit millisecond clock wraps to 0.
  uint32_t elapsed = platform::TimeGetTime() - LastFpsTime;
  if (elapsed >= 1000) {
    // Dividing by the real elapsed time corrects for a late call: 61 frames in 1016 ms give 61000
    // / 1016 = 60. The product is taken in 64 bits so that it cannot overflow.
    FpsValue = static_cast<uint32_t>(static_cast<uint64_t>(FrameCount) * 1000 / elapsed);
    LastFpsTime = platform::TimeGetTime();
    FrameCount = 0;
  }
  ShowDebugLine(std::to_string(FpsValue), 6);
}

}  // namespace front
