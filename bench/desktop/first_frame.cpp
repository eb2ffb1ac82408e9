// How long the desktop program takes to show a cartridge's first frame:
// the front end started as `farsk FILE` starts it (play mode, console
// sound through the software synthesizer, gamepads), timed from the
// moment the process was launched to the first frame handed to the
// window. The launch time comes from FARSK_LAUNCHED_NS (nanoseconds of the
// realtime clock, as `date +%s%N` prints them), set by the one who starts
// the program; without it, from the start of main. FARSK_SOUNDFONT_ROOT,
// when set, is a folder that stands for "/" where the SoundFont is looked
// for (to time a SoundFont other than the machine's).
//
// Usage: farsk-first-frame ROM
// Prints when the sound's first open returned and "first frame after N
// ms" with the peak resident size, then ends. Needs a display.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "main/command_line.h"
#include "main/front.h"
#include "main/screenshot.h"
#include "platform/midi.h"
#include "platform/qt/qt_backend.h"
#include "snd/console_sound.h"

#ifdef FARSK_HAVE_FLUIDSYNTH
#include "platform/fluidsynth/fluidsynth_sink.h"
#include "platform/fluidsynth/synth_setup.h"
#endif
#ifdef FARSK_HAVE_SDL
#include "platform/sdl/sdl_gamepads.h"
#include "snd/state.h"
#endif

#include "launch_clock.h"

namespace {

long PeakResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

// The Qt backend, with the time of the first present noted.
class TimedBackend : public platform::QtBackend {
 public:
  void Present(platform::Window& window, const platform::FastDib& dib, int x, int y) override {
    platform::QtBackend::Present(window, dib, x, y);
    ProcessEvents();  // the frame painted
    std::printf("first frame after %.1f ms, peak resident %ld kB\n", bench::SinceLaunchMs(), PeakResidentKb());
    std::fflush(stdout);
    std::_Exit(0);
  }
};

#ifdef FARSK_HAVE_FLUIDSYNTH
// The synthesizer, with the time its first open returned noted.
class TimedSink : public platform::FluidSynthSink {
 public:
  bool Open() override {
    const bool first = !opened_;
    opened_ = true;
    const bool ok = platform::FluidSynthSink::Open();
    if (first) {
      std::printf("sound opened (%s) after %.1f ms\n", ok ? "on" : "off", bench::SinceLaunchMs());
      std::fflush(stdout);
    }
    return ok;
  }

 private:
  bool opened_ = false;
};
#endif

}  // namespace

int main(int argc, char** argv) {
  bench::NoteLaunch();
  if (argc < 2) {
    std::fprintf(stderr, "usage: farsk-first-frame ROM\n");
    return 2;
  }
#ifdef FARSK_HAVE_FLUIDSYNTH
  if (const char* root = std::getenv("FARSK_SOUNDFONT_ROOT")) platform::fluid::SetSoundFontSearchRoot(root);
#endif
  // As src/main/program/farsk.cpp starts `farsk ROM`.
  auto* backend = new TimedBackend;
  platform::SetBackend(backend);
#ifdef FARSK_HAVE_FLUIDSYNTH
  auto* sink = new TimedSink;
  sink->StopWhenSilent = true;
  sink->OnOpenFailed = [](const std::string& why) { std::fprintf(stderr, "farsk: sound is off: %s\n", why.c_str()); };
  platform::SetMidiSink(sink);
#endif
#ifdef FARSK_HAVE_SDL
  platform::SetGamepads(new platform::SdlGamepads);
#endif
  front::PlayMode = true;
  snd::ConsoleSound = true;
  front::MakeSnapshotFolder();
  front::StartWindows();
  front::OpenAtStart(argv[1]);
  front::MainLoop();
}
