// "The MIDI mapper" on Linux: a FluidSynth synthesizer with the system's
// General MIDI SoundFont, playing through the machine's audio.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

  // The first open finds the SoundFont, and a thread of its own then
  // creates the synthesizer, starts the audio driver and, once one has
  // opened, loads the SoundFont; the messages sent meanwhile are kept and
  // played once it is in, so that the open does not wait. Later opens only
  // reset the synthesizer. Without a SoundFont every open answers false,
  // and the attempt is not repeated. When no driver opens, the SoundFont
  // is not read; when the synthesizer cannot be made, no driver opens or
  // the SoundFont does not load, the output falls silent for good (later
  // opens answer false), its synthesizer is freed, and OnOpenFailed says
  // why, from that thread.
  bool Open() override;
  void Reset() override;
  void ShortMessage(uint32_t message) override;
  void Close() override;

  // Why the output could not be started, for a diagnostic; empty while it
  // starts and after a success.
  std::string Failure();
  // Called once, with the reason, when the output cannot be started.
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
  // Waits until the output has started (the driver opened and the
  // SoundFont loaded) or failed to; false when it failed or was never
  // tried.
  bool WaitUntilStarted();

 private:
  bool Start();
  bool CreateSynth(std::string& error);
  bool StartDriver(std::string& error);
  void NoteStarted(int channel, int key);
  void NoteEnded(int channel, int key);
  void AllNotesEnded();
  void WatchSilence();

  // What is done to the synthesizer while its SoundFont loads, in order.
  struct Deferred {
    enum Kind : uint8_t { Message, AllNotesOff, SystemReset } What;
    uint32_t Value;
  };
  bool Defer(Deferred action);
  void StartOutput(const std::string& font);

  std::string DriverName;
  std::string OutputFile;
  bool Tried = false;
  std::atomic<bool> Ready{false};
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

  // The output's start (the driver, then the SoundFont), and what waits
  // for it (under Lock).
  std::thread Starter;
  bool Loading = false;
  std::vector<Deferred> Waiting;
};

}  // namespace platform
