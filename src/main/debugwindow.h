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

// Creates the (hidden) debug window and its seven lines, each showing its
// label; position and size as given. proc is the debug window's procedure
// (nullptr: default processing only).
void CreateDebugWindow(int left, int top, int width, int height,
                       intptr_t (*proc)(platform::Window*, uint32_t, uintptr_t, intptr_t) = nullptr);

// Sets line `line` (1-7) to its label, a blank and the text.
void ShowDebugLine(const std::string& text, int line);
void CountFrame();
// The line's text as it stands (label included).
std::string DebugLineText(int line);

}  // namespace front
