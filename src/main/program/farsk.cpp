// Farsk, the desktop program: its windows on Qt, its MIDI voices on the
// software synthesizer and its gamepads on SDL when those are built in.
//
// Started with no arguments it is the plain program. `farsk [OPTIONS] FILE`
// is play mode: FILE is opened at start as "Load Rom" opens it, the frames
// follow at the console's rate and every one is shown, in a window that
// scales its picture; a machine on which no sound can be played says so on
// standard error. Its music comes from console sound (the plain program's
// voices with --spec-sound). `farsk --spec FILE` is the plain program with
// FILE opened at start. --midi FILE records the music heard into a Standard
// MIDI File written when the program ends.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "main/command_line.h"
#include "main/front.h"
#include "main/screenshot.h"
#include "nes_ppu/sequencer.h"
#include "nes_ppu/state.h"
#include "platform/files.h"
#include "platform/midi.h"
#include "platform/midi_file.h"
#include "platform/qt/qt_backend.h"
#include "snd/console_sound.h"

#ifdef FARSK_HAVE_FLUIDSYNTH
#include "platform/fluidsynth/fluidsynth_sink.h"
#endif

#ifdef FARSK_HAVE_SDL
#include "platform/sdl/sdl_gamepads.h"
#include "snd/state.h"
#endif

namespace {

// --midi: the music heard, one tick per frame from its first message on
// (time stands still while the game does).
platform::MidiFileWriter* Recording = nullptr;
std::string RecordingPath;

uint64_t RecordingTicks() {
  static const uint64_t first = nes_ppu::FrameNumber;
  return nes_ppu::FrameNumber - first;
}

void SaveRecording() {
  try {
    Recording->Save(RecordingPath, RecordingTicks());
  } catch (const platform::IoError& error) {
    std::fprintf(stderr, "farsk: %s: %s\n", error.File().c_str(), error.Reason().c_str());
  }
}

// Installs the sink, and beside it the recording when there is one.
void InstallMidi(platform::MidiSink* sink) {
  if (!Recording) {
    platform::SetMidiSink(sink);
    return;
  }
  auto* tee = new platform::MidiTee;
  if (sink) tee->Sinks.push_back(sink);
  tee->Sinks.push_back(Recording);
  platform::SetMidiSink(tee);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  front::CommandLine line;
  std::string error;
  if (!front::ParseCommandLine(args, line, error)) {
    std::fprintf(stderr, "farsk: %s\n%s", error.c_str(), front::DesktopUsage().c_str());
    return 2;
  }
  if (line.Help || line.Version) {
    std::fputs((line.Help ? front::DesktopHelp() : front::DesktopVersion()).c_str(), stdout);
    return 0;
  }
  const bool playMode = line.Play;
  if (!line.MidiFile.empty()) {
    Recording = new platform::MidiFileWriter(RecordingTicks);
    RecordingPath = line.MidiFile;
    std::atexit(SaveRecording);
  }

  // They live until the process ends (Shutdown ends it from inside the
  // message loop).
  auto* backend = new platform::QtBackend;
  platform::SetBackend(backend);
#ifdef FARSK_HAVE_FLUIDSYNTH
  auto* sink = new platform::FluidSynthSink;
  // Play mode's sound costs next to nothing while nothing sounds.
  sink->StopWhenSilent = playMode;
  if (playMode) {
    sink->OnOpenFailed = [](const std::string& why) { std::fprintf(stderr, "farsk: sound is off: %s\n", why.c_str()); };
  }
  InstallMidi(sink);
#else
  InstallMidi(nullptr);
#endif
#ifdef FARSK_HAVE_SDL
  platform::SetGamepads(new platform::SdlGamepads);
#endif
  front::PlayMode = playMode;
  front::FirstScale = line.Scale;
  snd::ConsoleSound = playMode && !line.SpecSound;
  nes_ppu::RealTime = line.RealTime;
  // Qt ends the process itself when the display goes away: the battery
  // file and the settings are still written on the way out.
  std::atexit(front::SaveOnExit);
  front::MakeSnapshotFolder();
  if (args.empty()) front::Startup();
  front::StartWindows();
  if (!line.File.empty()) front::OpenAtStart(line.File);
  front::MainLoop();
}
