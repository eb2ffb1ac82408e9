// The debug window's seven lines and the frame-rate counter.
#pragma once
#include <cstdint>
#include <string>

namespace platform {
struct Window;
}

namespace front {

extern const char* const DebugLabels[7];
extern platform::Window* DebugWindow;
extern platform::Window* DebugLines[7];

extern uint32_t FrameCount;
extern uint32_t LastFpsTime;
extern uint32_t FpsValue;

// Sets line `line` (1-7) to its label, a blank and the text.
void ShowDebugLine(const std::string& text, int line);
void CountFrame();
// The line's text as it stands (label included).
std::string DebugLineText(int line);

}  // namespace front
