// Farsk, the desktop program: its windows on Qt, its MIDI voices on the
// software synthesizer and its gamepads on SDL when those are built in.
#include "main/front.h"
#include "main/screenshot.h"
#include "platform/midi.h"
#include "platform/qt/qt_backend.h"

#ifdef FARSK_WITH_FLUIDSYNTH
#include "platform/fluidsynth/fluidsynth_sink.h"
#define FARSK_SOUND 1
#endif

#ifdef FARSK_WITH_SDL
#include "platform/sdl/sdl_gamepads.h"
#endif

int main() {
  // They live until the process ends (Shutdown ends it from inside the
  // message loop).
  auto* backend = new platform::QtBackend;
  platform::SetBackend(backend);
#ifdef FARSK_SOUND
  platform::SetMidiSink(new platform::FluidSynthSink);
#endif
#ifdef FARSK_WITH_SDL
  platform::SetGamepads(new platform::SdlGamepads);
#endif
  front::MakeSnapshotFolder();
  front::Startup();
}
