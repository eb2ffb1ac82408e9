#include "platform/fluidsynth/fluidsynth_sink.h"

#include <fluidsynth.h>

#include <utility>

namespace platform {

FluidSynthSink::FluidSynthSink(std::string driver, std::string outputFile)
    : DriverName(std::move(driver)), OutputFile(std::move(outputFile)) {}

FluidSynthSink::~FluidSynthSink() {
  if (Driver) delete_fluid_audio_driver(Driver);
  Driver = nullptr;
  fluid::DeleteSynth(Settings, Synth);
}

bool FluidSynthSink::Start() {
  if (!fluid::CreateSynth(Settings, Synth, Error)) return false;
  if (!OutputFile.empty()) {
    fluid_settings_setstr(Settings, "audio.file.name", OutputFile.c_str());
    fluid_settings_setstr(Settings, "audio.file.type", "raw");
    fluid_settings_setstr(Settings, "audio.file.format", "s16");
  }
  Driver = fluid::StartAudioDriver(Settings, Synth, DriverName, Error);
  if (!Driver) {
    fluid::DeleteSynth(Settings, Synth);
    return false;
  }
  return true;
}

bool FluidSynthSink::Open() {
  if (!Tried) {
    Tried = true;
    Ready = Start();
    if (!Ready && OnOpenFailed) OnOpenFailed(Error);
  } else if (Ready) {
    fluid_synth_system_reset(Synth);
  }
  return Ready;
}

void FluidSynthSink::Reset() {
  if (Ready) fluid_synth_all_notes_off(Synth, -1);
}

void FluidSynthSink::ShortMessage(uint32_t message) {
  if (Ready) fluid::PlayShortMessage(Synth, message);
}

void FluidSynthSink::Close() {
  // The synthesizer and the driver stay for the next open; closing only
  // silences what still sounds.
  if (Ready) fluid_synth_all_notes_off(Synth, -1);
}

}  // namespace platform
