/*
 * The handler sets a flag and writes a byte to a pipe: the byte only ends a wait, while the flag
 * decides whether PostEndSignals posts MsgClose. Signals arriving between two calls therefore
 * merge into one message. One target window serves the whole process.
 */
#include "platform/end_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iterator>

#include "platform/window.h"

namespace platform {
namespace {

constexpr int Signals[] = {SIGTERM, SIGHUP, SIGINT};

volatile sig_atomic_t Arrived = 0;
int Pipe[2] = {-1, -1};
Window* Target = nullptr;
// Which of the signals have the handler (one that was ignored when the
// program started, as nohup ignores SIGHUP, stays ignored).
bool Handled[std::size(Signals)] = {};

void Noted(int) {
  // The interrupted code may be about to read errno, which write can change.
  const int saved = errno;
  Arrived = 1;
  const char byte = 1;
  if (Pipe[1] >= 0) {
    ssize_t ignored = ::write(Pipe[1], &byte, 1);  // a full pipe wakes the wait all the same
    (void)ignored;
  }
  errno = saved;
}

}  // namespace

void CloseOnEndSignals(Window* window) {
  Target = window;
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  if (window) {
    if (Pipe[0] < 0 && ::pipe2(Pipe, O_NONBLOCK | O_CLOEXEC) != 0) Pipe[0] = Pipe[1] = -1;
    action.sa_handler = Noted;
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(Signals); ++i) {
      struct sigaction now {};
      if (Handled[i] || (::sigaction(Signals[i], nullptr, &now) == 0 && now.sa_handler == SIG_IGN)) continue;
      Handled[i] = ::sigaction(Signals[i], &action, nullptr) == 0;
    }
    return;
  }
  action.sa_handler = SIG_DFL;
  for (size_t i = 0; i < std::size(Signals); ++i) {
    if (Handled[i]) ::sigaction(Signals[i], &action, nullptr);
    Handled[i] = false;
  }
  // A signal noted but not yet posted is dropped, so it cannot close a window set later.
  Arrived = 0;
  DrainEndSignals();
}

int EndSignalFd() { return Target ? Pipe[0] : -1; }

void DrainEndSignals() {
  if (Pipe[0] < 0) return;
  char bytes[64];
  while (::read(Pipe[0], bytes, sizeof bytes) > 0) {
  }
}

void PostEndSignals() {
  if (!Arrived || !Target) return;
  // Cleared before the pipe is drained: a signal landing in between may lose its byte, but its
  // flag stays for the next call.
  Arrived = 0;
  DrainEndSignals();
  if (IsWindow(Target)) PostMessage(Target, MsgClose);
}

}  // namespace platform
