// The signals that ask a program to end (SIGTERM at logout or shutdown,
// SIGHUP when its terminal goes, SIGINT from Ctrl+C) as a click on a
// window's close box: a MsgClose posted to the window, which the program
// handles in its message loop like any other. The handler itself only
// notes the signal and writes one byte to a pipe that a backend's wait can
// watch (EndSignalFd), so nothing unsafe runs in it; PeekMessage posts the
// message.
#pragma once

namespace platform {

struct Window;

// From now on those signals close `window`, except one that is ignored
// already (as nohup ignores SIGHUP), which stays ignored; nullptr: those
// that closed it take their default action again (the process ends at
// once).
void CloseOnEndSignals(Window* window);
// The pipe's end to watch for reading while the program waits for events,
// or -1 when no window is closed by the signals.
int EndSignalFd();
// Empties the pipe (a backend calls it when the pipe is readable).
void DrainEndSignals();
// Posts MsgClose to the window when a signal arrived since the last call.
void PostEndSignals();

}  // namespace platform
