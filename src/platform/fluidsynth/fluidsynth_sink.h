// "The MIDI mapper" on Linux: a FluidSynth synthesizer with the system's
// General MIDI SoundFont, playing through the machine's audio.
#pragma once
#include "platform/midi.h"
#include "platform/fluidsynth/synth_setup.h"

typedef struct _fluid_audio_driver_t fluid_audio_driver_t;

namespace platform {

class FluidSynthSink : public MidiSink {
 public:
  FluidSynthSink() = default;
  FluidSynthSink(const FluidSynthSink&) = delete;
  FluidSynthSink& operator=(const FluidSynthSink&) = delete;
  ~FluidSynthSink() override;

  // The first open creates the synthesizer, loads the SoundFont and starts
  // the audio driver; later opens only reset it. Without a SoundFont or an
  // audio device every open answers false, and the attempt is not repeated.
  bool Open() override;
  void Reset() override;
  void ShortMessage(uint32_t message) override;
  void Close() override;

  // Why the first open failed, for a diagnostic; empty after a success.
  const std::string& Failure() const { return Error; }

 private:
  bool Start();

  bool Tried = false;
  bool Ready = false;
  std::string Error;
  fluid_settings_t* Settings = nullptr;
  fluid_synth_t* Synth = nullptr;
  fluid_audio_driver_t* Driver = nullptr;
};

}  // namespace platform
