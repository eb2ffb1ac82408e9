#include "platform/fluidsynth/fluidsynth_sink.h"

#include <fluidsynth.h>

#include <chrono>
#include <utility>

namespace platform {

FluidSynthSink::FluidSynthSink(std::string driver, std::string outputFile)
    : DriverName(std::move(driver)), OutputFile(std::move(outputFile)) {}

namespace {

uint64_t NowMs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

}  // namespace

FluidSynthSink::~FluidSynthSink() {
  if (Starter.joinable()) Starter.join();
  if (Watcher.joinable()) {
    {
      std::lock_guard<std::mutex> hold(Lock);
      Ending = true;
    }
    Wake.notify_all();
    Watcher.join();
  }
  if (Driver) delete_fluid_audio_driver(Driver);
  Driver = nullptr;
  fluid::DeleteSynth(Settings, Synth);
}

bool FluidSynthSink::Start() {
  // The SoundFont is looked for first (a look at a few folders); the
  // synthesizer is made, the driver opened and the SoundFont read apart
  // from the program, the SoundFont only once a driver has opened.
  const std::string font = fluid::FindSoundFont();
  if (font.empty()) {
    Error = fluid::NoSoundFont;
    return false;
  }
  // Ready before the thread starts, which may take it back.
  Ready = true;
  Loading = true;
  if (StopWhenSilent) SilentSince = NowMs();
  Starter = std::thread([this, font] { StartOutput(font); });
  return true;
}

bool FluidSynthSink::CreateSynth(std::string& error) {
  if (!fluid::CreateEmptySynth(Settings, Synth, error)) return false;
  if (!OutputFile.empty()) {
    fluid_settings_setstr(Settings, "audio.file.name", OutputFile.c_str());
    fluid_settings_setstr(Settings, "audio.file.type", "raw");
    fluid_settings_setstr(Settings, "audio.file.format", "s16");
  }
  if (StopWhenSilent) {
    fluid_settings_setint(Settings, "audio.period-size", PeriodSize);
    fluid_settings_setint(Settings, "audio.periods", 2);
    // The console has no room around it: no reverb or chorus to compute.
    fluid_synth_reverb_on(Synth, -1, 0);
    fluid_synth_chorus_on(Synth, -1, 0);
  }
  return true;
}

void FluidSynthSink::StartOutput(const std::string& font) {
  std::string error;
  bool started;
  {
    std::lock_guard<std::mutex> hold(Lock);
    started = CreateSynth(error) && StartDriver(error);
  }
  started = started && fluid::LoadSoundFont(Synth, font, error);
  if (!started) {
    {
      std::lock_guard<std::mutex> hold(Lock);
      Ready = false;
      Error = error;
      if (Driver) delete_fluid_audio_driver(Driver);
      Driver = nullptr;
      // A silent output keeps no synthesizer for the rest of the program.
      fluid::DeleteSynth(Settings, Synth);
    }
    // Told before the start counts as over (WaitUntilStarted).
    if (OnOpenFailed) OnOpenFailed(error);
  }
  {
    std::lock_guard<std::mutex> hold(Lock);
    if (started) {
      for (const Deferred& action : Waiting) {
        switch (action.What) {
          case Deferred::Message: fluid::PlayShortMessage(Synth, action.Value); break;
          case Deferred::AllNotesOff: fluid_synth_all_notes_off(Synth, -1); break;
          case Deferred::SystemReset: fluid_synth_system_reset(Synth); break;
        }
      }
    }
    Waiting.clear();
    Loading = false;
  }
  Wake.notify_all();
  if (started && StopWhenSilent) Watcher = std::thread([this] { WatchSilence(); });
}

bool FluidSynthSink::Defer(Deferred action) {
  std::lock_guard<std::mutex> hold(Lock);
  if (Loading) {
    Waiting.push_back(action);
    return true;
  }
  // An output that failed meanwhile is silent for good, without a
  // synthesizer: the action is dropped.
  return !Ready;
}

bool FluidSynthSink::WaitUntilStarted() {
  std::unique_lock<std::mutex> hold(Lock);
  Wake.wait(hold, [this] { return !Loading; });
  return Ready;
}

std::string FluidSynthSink::Failure() {
  std::lock_guard<std::mutex> hold(Lock);
  return Error;
}
bool FluidSynthSink::StartDriver(std::string& error) {
  // Started again, it is the driver that opened the first time.
  Driver = fluid::StartAudioDriver(Settings, Synth, DriverUsed.empty() ? DriverName : DriverUsed, error);
  if (!Driver) return false;
  ++Starts;
  if (DriverUsed.empty()) {
    char* name = nullptr;
    if (fluid_settings_dupstr(Settings, "audio.driver", &name) == FLUID_OK && name) DriverUsed = name;
    fluid_free(name);
  }
  return true;
}

bool FluidSynthSink::DriverRunning() {
  std::lock_guard<std::mutex> hold(Lock);
  return Driver != nullptr;
}

int FluidSynthSink::DriverStarts() {
  std::lock_guard<std::mutex> hold(Lock);
  return Starts;
}

void FluidSynthSink::NoteStarted(int channel, int key) {
  std::lock_guard<std::mutex> hold(Lock);
  if (!Driver && !Loading && Ready) {
    // A failure here leaves the note unheard; the next note tries again.
    std::string ignored;
    StartDriver(ignored);
  }
  if (!Sounding[channel][key]) {
    Sounding[channel][key] = true;
    ++SoundingCount;
  }
}

void FluidSynthSink::NoteEnded(int channel, int key) {
  std::lock_guard<std::mutex> hold(Lock);
  if (!Sounding[channel][key]) return;
  Sounding[channel][key] = false;
  if (--SoundingCount == 0) {
    SilentSince = NowMs();
    Wake.notify_all();
  }
}

void FluidSynthSink::AllNotesEnded() {
  std::lock_guard<std::mutex> hold(Lock);
  if (SoundingCount == 0) return;
  for (auto& channel : Sounding) {
    for (bool& key : channel) key = false;
  }
  SoundingCount = 0;
  SilentSince = NowMs();
  Wake.notify_all();
}

// The watcher: while the driver runs and no note sounds, it waits for the
// silence to last StopAfterMs and for the synthesizer's last voice to die
// away (a release, the reverb's tail), and then stops the driver.
void FluidSynthSink::WatchSilence() {
  std::unique_lock<std::mutex> hold(Lock);
  while (!Ending) {
    if (!Driver || SoundingCount > 0) {
      Wake.wait(hold);
      continue;
    }
    const uint64_t due = SilentSince + static_cast<uint64_t>(StopAfterMs);
    const uint64_t now = NowMs();
    if (now < due) {
      Wake.wait_for(hold, std::chrono::milliseconds(due - now));
      continue;
    }
    if (Loading || fluid_synth_get_active_voice_count(Synth) > 0) {
      Wake.wait_for(hold, std::chrono::milliseconds(100));
      continue;
    }
    delete_fluid_audio_driver(Driver);
    Driver = nullptr;
  }
}

bool FluidSynthSink::Open() {
  if (!Tried) {
    Tried = true;
    if (!Start()) {
      Ready = false;
      if (OnOpenFailed) OnOpenFailed(Error);
    }
  } else if (Ready) {
    if (!Defer({Deferred::SystemReset, 0})) fluid_synth_system_reset(Synth);
    if (StopWhenSilent) AllNotesEnded();
  }
  return Ready;
}

void FluidSynthSink::Reset() {
  if (!Ready) return;
  if (!Defer({Deferred::AllNotesOff, 0})) fluid_synth_all_notes_off(Synth, -1);
  if (StopWhenSilent) AllNotesEnded();
}

void FluidSynthSink::ShortMessage(uint32_t message) {
  if (!Ready) return;
  if (StopWhenSilent) {
    const int status = message & 0xF0, channel = message & 0x0F;
    const int key = (message >> 8) & 0x7F, velocity = (message >> 16) & 0x7F;
    if (status == 0x90 && velocity > 0) NoteStarted(channel, key);
    else if (status == 0x80 || status == 0x90) NoteEnded(channel, key);
  }
  if (!Defer({Deferred::Message, message})) fluid::PlayShortMessage(Synth, message);
}

void FluidSynthSink::Close() {
  // The synthesizer and the driver stay for the next open; closing only
  // silences what still sounds.
  Reset();
}

}  // namespace platform
