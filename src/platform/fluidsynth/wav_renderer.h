// Offline rendering of the MIDI stream: the messages are played on a
// FluidSynth synthesizer without an audio driver, timed by a clock that
// counts emulated frames of 1/60 s, into a 16-bit stereo 44.1 kHz WAV file.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/fluidsynth/synth_setup.h"
#include "platform/wav_output.h"

namespace platform {

class WavRenderer : public WavOutput {
 public:
  static constexpr int SamplesPerFrame = fluid::SampleRate / 60;  // 735

  WavRenderer() = default;
  WavRenderer(const WavRenderer&) = delete;
  WavRenderer& operator=(const WavRenderer&) = delete;
  ~WavRenderer() override;

  // Loads the SoundFont and creates the file; false with a reason.
  bool Start(const std::string& path, FrameClock clock, std::string& error) override;
  // Renders up to the end of the given frame count and completes the file.
  bool Finish(uint64_t endFrame, std::string& error) override;

  bool Open() override { return File != nullptr; }
  void Reset() override;
  void ShortMessage(uint32_t message) override;
  void Close() override {}

  uint64_t SamplesWritten() const { return Samples; }

 private:
  void RenderUntil(uint64_t frame);

  FrameClock Clock;
  std::string Path;
  std::FILE* File = nullptr;
  bool WriteFailed = false;
  uint64_t Samples = 0;  // per channel
  fluid_settings_t* Settings = nullptr;
  fluid_synth_t* Synth = nullptr;
};

}  // namespace platform
