// A MIDI sink that renders the messages into a WAV file, timed by a clock
// that counts emulated frames of 1/60 s. The FluidSynth renderer behind it
// lives in a module of its own (libfarsk-wav.so) that farsk-run loads only
// when a run asks for a WAV file, so that other runs do not load the
// synthesizer and its libraries.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/midi.h"

namespace platform {

class WavOutput : public MidiSink {
 public:
  using FrameClock = std::function<uint64_t()>;
  // Loads the SoundFont and creates the file; false with a reason.
  virtual bool Start(const std::string& path, FrameClock clock, std::string& error) = 0;
  // Renders up to the end of the given frame count and completes the file.
  virtual bool Finish(uint64_t endFrame, std::string& error) = 0;
};

}  // namespace platform

// The module's one entry point.
extern "C" platform::WavOutput* FarskNewWavOutput();
