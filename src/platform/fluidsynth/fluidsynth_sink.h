// "The MIDI mapper" on Linux: a FluidSynth synthesizer with the system's
// General MIDI SoundFont, playing through the machine's audio.
#pragma once
#include <functional>
#include <string>

#include "platform/midi.h"
#include "platform/fluidsynth/synth_setup.h"

typedef struct _fluid_audio_driver_t fluid_audio_driver_t;

namespace platform {

class FluidSynthSink : public MidiSink {
 public:
  // With no arguments the synthesizer plays through the first audio driver
  // that opens: PipeWire, PulseAudio, then ALSA (those this FluidSynth
  // has). A driver name (and for the "file" driver the file to write raw
  // 16-bit stereo samples to) picks one.
  explicit FluidSynthSink(std::string driver = "", std::string outputFile = "");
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
  // Called once, with the reason, when the first open fails.
  std::function<void(const std::string& why)> OnOpenFailed;

 private:
  bool Start();

  std::string DriverName;
  std::string OutputFile;
  bool Tried = false;
  bool Ready = false;
  std::string Error;
  fluid_settings_t* Settings = nullptr;
  fluid_synth_t* Synth = nullptr;
  fluid_audio_driver_t* Driver = nullptr;
};

}  // namespace platform
