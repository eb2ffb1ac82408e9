// "The MIDI mapper" on Linux: a FluidSynth synthesizer with the system's
// General MIDI SoundFont, playing through the machine's audio.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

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

  // Sound that costs nothing when it plays nothing; set before the first
  // open. The synthesizer renders in periods of PeriodSize samples (fewer
  // wake-ups of this program and of the sound server), and the audio driver
  // is stopped once no note has sounded for StopAfterMs and the last one
  // has died away; the next note starts it again.
  bool StopWhenSilent = false;
  int PeriodSize = 4096;
  int StopAfterMs = 2000;
  // Whether the audio driver runs now, and how often it was started.
  bool DriverRunning();
  int DriverStarts();

 private:
  bool Start();
  bool StartDriver(std::string& error);
  void NoteStarted(int channel, int key);
  void NoteEnded(int channel, int key);
  void AllNotesEnded();
  void WatchSilence();

  std::string DriverName;
  std::string OutputFile;
  bool Tried = false;
  bool Ready = false;
  std::string Error;
  fluid_settings_t* Settings = nullptr;
  fluid_synth_t* Synth = nullptr;
  fluid_audio_driver_t* Driver = nullptr;

  // StopWhenSilent: the notes sounding, and a thread of its own that stops
  // the driver when they have all ended. Driver and the fields below are
  // shared with it under Lock.
  std::mutex Lock;
  std::condition_variable Wake;
  std::thread Watcher;
  bool Ending = false;
  bool Sounding[16][128] = {};
  int SoundingCount = 0;
  uint64_t SilentSince = 0;  // monotonic milliseconds when the last note ended
  std::string DriverUsed;    // the driver that opened, started again by name
  int Starts = 0;
};

}  // namespace platform
