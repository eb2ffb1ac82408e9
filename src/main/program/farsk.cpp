// Farsk, the desktop program: its windows on Qt, its MIDI voices on the
// software synthesizer and its gamepads on SDL when those are built in.
//
// Started with no arguments it is the plain program. `farsk [OPTIONS] FILE`
// is play mode: FILE is opened at start as "Load Rom" opens it, the frames
// follow at the console's rate and every one is shown, in a window that
// scales its picture; a machine on which no sound can be played says so on
// standard error. `farsk --spec FILE` is the plain program with FILE opened
// at start.
#include <cstdio>
#include <string>
#include <vector>

#include "main/command_line.h"
#include "main/front.h"
#include "main/screenshot.h"
#include "nes_ppu/sequencer.h"
#include "platform/midi.h"
#include "platform/qt/qt_backend.h"

#ifdef FARSK_HAVE_FLUIDSYNTH
#include "platform/fluidsynth/fluidsynth_sink.h"
#endif

#ifdef FARSK_HAVE_SDL
#include "platform/sdl/sdl_gamepads.h"
#endif

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  front::CommandLine line;
  std::string error;
  if (!front::ParseCommandLine(args, line, error)) {
    std::fprintf(stderr, "farsk: %s\n%s", error.c_str(), front::Usage);
    return 2;
  }
  if (line.Help) {
    std::fputs(front::Usage, stdout);
    std::fputs(front::OptionHelp, stdout);
    return 0;
  }
  const bool playMode = line.Play;

  // They live until the process ends (Shutdown ends it from inside the
  // message loop).
  auto* backend = new platform::QtBackend;
  platform::SetBackend(backend);
#ifdef FARSK_HAVE_FLUIDSYNTH
  auto* sink = new platform::FluidSynthSink;
  if (playMode) {
    sink->OnOpenFailed = [](const std::string& why) { std::fprintf(stderr, "farsk: sound is off: %s\n", why.c_str()); };
  }
  platform::SetMidiSink(sink);
#endif
#ifdef FARSK_HAVE_SDL
  platform::SetGamepads(new platform::SdlGamepads);
#endif
  front::PlayMode = playMode;
  front::FirstScale = line.Scale;
  nes_ppu::RealTime = line.RealTime;
  front::MakeSnapshotFolder();
  if (args.empty()) front::Startup();
  front::StartWindows();
  if (!line.File.empty()) front::OpenAtStart(line.File);
  front::MainLoop();
}
